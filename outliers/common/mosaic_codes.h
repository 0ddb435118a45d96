// The decode tables of the outlier and co-addition modules. They share one
// base pair of tables (function and message names); each module's table is
// the base with the module's own differences, built once as kit CodeTables.
#pragma once

#include <initializer_list>
#include <vector>

#include "support/module/module_codes.h"

// The rows of the base table with `changes` applied, in code order.
std::vector<CodeName> mosaic_function_rows(std::initializer_list<CodeChange> changes);
std::vector<CodeName> mosaic_message_rows(std::initializer_list<CodeChange> changes);

// A CodeTable over rows that live as long as the program (a static vector).
CodeTable mosaic_code_table(const std::vector<CodeName>& rows, const char* unknown);
