// Images stored as TARN tables: the two sizes as the keywords X_size and
// Y_size and the pixels in the columns Col0 .. Col(ny-1), behind a Row
// column. Row r of the table holds the pixels of storage indexes r*ny to
// r*ny + ny - 1: the image's storage order cut into rows of ny values (a
// table row is an image line only when nx equals ny).
//
// TableInputImage reads such a table into a float image; TableOutputImage
// writes an image of type 82, 42, 31 or 21 as one, values to four
// significant digits, every field inside its column.
#pragma once

#include "pixcore/pixel_buffer.h"
#include "pixcore/table_input.h"
#include "pixcore/table_output.h"

namespace pixcore {

class OutputList;

class TableInputImage : public virtual TableInput, public virtual Image {
 public:
  TableInputImage(char const** descriptor, short level);
  TableInputImage(char const* name, short level);
  ~TableInputImage() override;

  // Reads the table opened by TableInput::Open into nx x ny float pixels;
  // the image holds float pixels afterwards, whatever it held before.
  virtual void ReadImage();

 protected:
  // For classes that build the virtual bases themselves.
  TableInputImage();

 private:
  // X_size and Y_size into *x, *y: false after a report.
  bool ReadSizes(int* x, int* y);
};

class TableOutputImage : public virtual TableOutput, public virtual Image {
 public:
  // `type` is the pixel type of the image to write.
  TableOutputImage(char const** descriptor, int type, short level);
  TableOutputImage(char const* name, int type, short level);
  ~TableOutputImage() override;

  // The sizes, the names and type rows and the data rows, into the file
  // opened by File::Open("w"). Nothing is written when the image cannot be
  // written whole (no pixels, another pixel type, more than 10000 columns).
  virtual void WriteImage();
  // WriteGeneral, WriteParameterList (with the list or the status
  // record's) and WriteImage, each through its virtual slot.
  virtual void WriteAll(OutputList* list);
  virtual void WriteAll();

 protected:
  TableOutputImage();

 private:
  // True when the image can be written; otherwise reports why.
  bool CheckWritable();
};

}  // namespace pixcore
