// Writing TARN tables by class: TableOutput writes the header lines (the
// tool's identification lines, single keywords, the parameter echo) through
// the library's text file; TableOutputList adds typed columns held in
// memory, filled cell by cell and written as a names row, a type row and
// fixed-width data rows.
//
// Every column is 16 characters wide, names right-aligned after the bar and
// values right-aligned in the field. A column is widened (in the names and
// type rows too) when one of its values does not fit, so that every cell
// reads back from its own column. Errors are reported through the status
// record with the object; every operation returns at once when the
// filename cell holds no value. The file is written under a temporary name
// beside it and takes its name at Close (File::Open, File::Close).
//
// object is a virtual base: a class derived from these builds it itself
// (object(descriptor, level) in its constructor), else it has no file name.
#pragma once

#include <string>

#include "pixcore/file.h"
#include "pixcore/table_column.h"

namespace pixcore {

class OutputList;

class TableOutput : public File {
 public:
  // No filename cell yet: the image classes build the object part.
  TableOutput();
  TableOutput(char const** descriptor, short level);
  TableOutput(char const* name, short level);

  // The echo of a list's parameters (or of the status record's list) as
  // keyword lines "\char", "\float" or "\int" label = value.
  void WriteParameterList(OutputList* list) override;
  void WriteParameterList() override;
  // One keyword line for the value at `value` of CFITSIO type `type`: 16
  // text, 21 short or 31 int, 42 float or 82 double (printed with "%f", or
  // with as many digits as reading it back needs when "%f" would lose any).
  virtual void WriteKey(char const* name, void* value, int type);
  // The program, date and library-version comment lines.
  virtual void WriteGeneral();

 protected:
  // True when the stream is open; otherwise reports the not-open error.
  bool RequireWritable(int code);
};

class TableOutputList : public TableOutput {
 public:
  int ncols;
  int wide;             // nonzero: the wide number formats
  ListColumn* columns;  // ncols column records

  // n columns named by labels (each cut to 19 characters) with the type
  // letters types[0..n-1]: "d" double, "r"/"f" float, "i"/"s" int, "c" text.
  TableOutputList(char const** descriptor, short level, int n, char const** labels,
                  char const* types, int wide);
  TableOutputList(char const* name, short level, int n, char const** labels, char const* types,
                  int wide);
  // n columns without names or types (untyped columns are not written
  // until InitializeColumn gives them a type).
  TableOutputList(char const** descriptor, short level, int n, int wide);
  ~TableOutputList() override;

  // Names row, type row and data rows.
  virtual void WriteData();
  // WriteGeneral, WriteParameterList (with the list or the status record's)
  // and WriteData, each through its virtual slot.
  virtual void WriteAll(OutputList* list);
  virtual void WriteAll();
  // n zeroed values for every typed column; every column's nrows := n.
  // Returns ncols.
  virtual int Allocate(int n);
  // Every column's nrows := n (fewer rows written than allocated); a column
  // with fewer than n rows is reported and keeps its rows. Returns ncols.
  virtual int ReduceSize(int n);
  // Store one cell (texts at most 1024 characters).
  virtual void dset(double value, int column, int row);
  virtual void fset(float value, int column, int row);
  virtual void iset(int value, int column, int row);
  virtual void sset(char const* value, int column, int row);
  // Names and types a column; an allocated column gets values of the new
  // type for its rows.
  void InitializeColumn(char const* name, char type, int column);

 protected:
  // The text of cell (column, row) as the data row shows it, unpadded.
  std::string CellText(int column, int row) const;

 private:
  void BuildColumns(int n, char const** labels, char const* types, char const* owner_name);
  // True when (column, row) may be set in a column of `type`.
  bool CheckCell(int column, int row, int type, char const* type_message,
                 char const* row_message);
};

}  // namespace pixcore
