// Decode tables written as a base table and a module's differences: the
// modules of one family share most of their names, so each states only the
// rows it adds, renames or lacks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "support/module/module_kit.h"

// A difference to a base table: a new or renamed row, or (name null) a
// row the module does not have.
struct CodeChange {
  int code;
  const char* name;
};

// code_rows_with_changes: the rows of `base` with `changes` applied, in
// code order.
std::vector<CodeName> code_rows_with_changes(const CodeName* base, std::size_t count,
                                             std::initializer_list<CodeChange> changes);

inline std::vector<CodeName> code_rows_with_changes(const CodeTable& base,
                                                    std::initializer_list<CodeChange> changes) {
  return code_rows_with_changes(base.rows, base.count, changes);
}

// code_table_of: a CodeTable over rows that live as long as the program
// (a static vector).
inline CodeTable code_table_of(const std::vector<CodeName>& rows, const char* unknown) {
  return CodeTable{rows.data(), rows.size(), unknown};
}
