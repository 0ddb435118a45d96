// Reading TARN tables by class: TableInput opens a table named by the
// object's filename parameter and reads its header keywords; TableInputList
// adds the table's columns as typed arrays read by column and row.
//
// Both are thin classes over the procedural reader (support/table/tarn.h):
// they hold its handle, turn its failures into the library's messages and
// status codes, and keep the cell values in memory. Errors are reported
// through the status record with the object, so the essential level decides
// whether they end the run. Every operation returns at once when the
// filename cell holds no value (an optional table that was not given).
//
// object is a virtual base: a class derived from these builds it itself
// (object(descriptor, level) in its constructor), else it has no file name.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "pixcore/object.h"
#include "pixcore/table_column.h"
#include "support/table/tarn.h"

namespace pixcore {

// Room for a keyword value of a TARN table: at most 255 characters.
inline constexpr size_t kTableKeyValueSize = 256;

class TableInput : public virtual object {
 public:
  TblFileInfo* info;  // the table's handle record, null until opened
  int handle;         // the table handle, -1 while not open

  TableInput();
  TableInput(char const** descriptor, short level);
  TableInput(char const* name, short level);
  TableInput(const TableInput&) = delete;
  TableInput& operator=(const TableInput&) = delete;
  ~TableInput() override;

  // Opens the named table for reading; `mode` must be "r". Returns 0; -1
  // without a file name (nothing reported); otherwise the code reported:
  // 0x2B0055 another mode (the object is made required first, so this ends
  // the run), 0x2B0046 the table cannot be opened or its handle record
  // cannot be read (the latter reported as 0x2C0047; the table is closed).
  virtual int Open(char const* mode);
  // Closes an open table; nothing when none is open.
  virtual void Close();
  // The value text of keyword `name` (at most 1023 characters) into `value`,
  // a buffer of `size` bytes (a longer value is cut to size - 1 characters).
  // Returns 0; a missing keyword leaves " " in `value` and reports
  // "couldn't read " (0x480047); a table not open reports 0x480053. The
  // result is then that code (-1 without a file name).
  virtual int ReadKey(char const* name, char* value, size_t size);
  template <size_t N>
  int ReadKey(char const* name, char (&value)[N]) {
    return ReadKey(name, value, N);
  }
  // The keyword's value converted with atoi (atof); 0 for a missing one
  // after its report. Results as the text form.
  virtual int ReadKey(char const* name, int* value);
  virtual int ReadKey(char const* name, double* value);
  // 1 when the table has the keyword, else 0 (nothing reported when it is
  // missing; 0x480053 when the table is not open).
  virtual int HaveKey(char const* name);

 protected:
  bool HasTableName() const;
  bool IsOpen() const { return handle >= 0 && info != nullptr; }
};

class TableInputList : public TableInput {
 public:
  int nrows;            // data rows of the table, counted by CountAndAllocate
  int ncols;            // columns of the list (0: every column of the table)
  ListColumn* columns;  // ncols column records

  // A list of every column of the table, settled by CountAndAllocate.
  TableInputList(char const** descriptor, short level);
  // A list of the n columns named by labels, in that order. A label longer
  // than a column record's name is kept whole for the lookups in the table.
  TableInputList(char const** descriptor, short level, int n, char const** labels);
  TableInputList(char const* name, short level, int n, char const** labels);
  ~TableInputList() override;

  // Loads every column of the list, or one list column.
  virtual void ReadData();
  virtual void ReadData(int column);
  // Counts the data rows and settles the columns (their table columns, types
  // and row counts); must follow Open. Returns ncols; -1 without a file name
  // or when the table is not open (0x300053).
  virtual int CountAndAllocate();
  // Index of the first list column whose name equals `name` ignoring case;
  // -1 when none (0x300053 when the table is not open).
  virtual int HaveColumn(char const* name);

  // The cell at (column, row) of the list, loading the column on first use.
  // Checked in this order: table open (0x2F0053), column index (0x2F0049),
  // column type (0x2F0055), row index (0x2F0049). After a non-fatal report
  // the result is 0.
  float fget(int column, int row);
  double dget(int column, int row);
  int iget(int column, int row);
  // Copies the text cell into dst, a buffer of at least kTextSlotSize bytes;
  // dst is left unchanged after a report.
  void sget(char* dst, int column, int row);
  // nrows; -1 when the table is not open (0x2F0053) or has no file name.
  int getNumberRows();

 private:
  void BuildColumns(int n, char const** labels);
  void FreeColumns();
  // Loads list column i (finds its table column, allocates, reads every
  // row). False after a report or for an untyped column.
  bool LoadColumn(int i);
  // The getters' checks; true when the cell may be read.
  bool CheckCell(int column, int row, int type, char const* type_message);
  // The name under which list column i is looked up in the table.
  const char* LookupName(int i) const;

  // The table column each name denotes (the first of that name), from one
  // pass over the table's columns: a lookup per column by name would make
  // a wide table quadratic.
  int TableColumnOf(const std::unordered_map<std::string, int>& first, const char* name) const;

  std::vector<std::string> lookup_names_;  // whole labels or table names
  std::vector<int> table_columns_;         // per list column, settled by CountAndAllocate
};

}  // namespace pixcore
