// Images that are FITS files or TARN tables by their file extension: one
// image parameter of a tool may name either. InputImage and OutputImage
// join the FITS class of their direction with the table-image class of the
// same direction over one filename cell and one pixel buffer (object, Image
// and the table base are virtual bases, so each exists once); Open chooses
// the format from the extension, exactly: "fits" FITS, "tbl" a table, any
// other (or none) neither.
//
// Where both bases offer an operation of the same name, these classes
// decide it by the format chosen, so that calls made inside either base
// reach the part that holds the file.
//
// A class derived from these (a tool's output image) builds the virtual
// bases itself: object(descriptor, level), and Image() and TableInput() or
// TableOutput(), since only the most derived class constructs them.
#pragma once

#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/table_image.h"

namespace pixcore {

// The format chosen by Open.
enum ImageFileFormat : int {
  kFormatNone = 0,   // not chosen yet (no Open, or no file name)
  kFormatFits = 1,   // extension "fits"
  kFormatTable = 2,  // extension "tbl"
  kFormatOther = 3,  // any other extension, or none
};

// The format of a file name by its extension; kFormatNone for an empty or
// null name.
int image_file_format(char const* name);

class InputImage : public FitsInputImage, public TableInputImage {
 public:
  int format;

  // `type` is the pixel type to read a FITS file into (0: the file's); a
  // table is always read as float (type 42) pixels.
  InputImage(char const** descriptor, int type, short level);
  InputImage(char const* name, int type, short level);
  ~InputImage() override;

  // Opens the file for reading by its extension (`mode` is not used).
  // Returns -1 without a file name; the FITS or table open's result; for
  // another extension the code 0x490059 after "ASCII input image format is
  // not implemented" (fatal unless the level is 0).
  int Open(char const* mode) override;
  // Closes whichever file is open.
  void Close() override;
  // Reads the image from the file of the chosen format; nothing otherwise.
  void ReadImage() override;

  using FitsInputImage::ReadKey;
  using TableInput::ReadKey;
};

class OutputImage : public FitsOutputImage, public TableOutputImage {
 public:
  int format;

  OutputImage(char const** descriptor, int type, short level);
  OutputImage(char const* name, int type, short level);
  ~OutputImage() override;

  // Creates the file by its extension (a FITS file replaces an existing
  // one; `mode` is not used). Returns -1 without a file name; the FITS or
  // table open's result; 0 for another extension, of which nothing is
  // written (with -v a message names the file).
  int Open(char const* mode) override;
  void Close() override;
  // 1 when the file of the chosen format is open.
  int Opened() override;

  // By format: the FITS writer or the table writer; nothing for another.
  void WriteImage() override;
  void WriteGeneral() override;
  void WriteParameterList(OutputList* list) override;
  void WriteParameterList() override;
  void WriteAll(OutputList* list) override;
  void WriteAll() override;

  using FitsOutputImage::WriteKey;
  using TableOutput::WriteKey;
};

}  // namespace pixcore
