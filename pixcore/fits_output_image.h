// The writer of a class-library tool's FITS images: the standard keywords,
// the program keywords (tool, version, library version, processing time),
// the pixels and the echo of the tool's parameters, single keywords, and
// headers or keywords copied from an input image.
//
// Each operation returns at once when the filename cell holds no value. The
// file is created by Open("w") under a temporary name beside it and takes
// its name at Close once the pixels are written; a failed write removes it
// at Close. Pixels are always written unscaled. WriteKey, WriteImage,
// WriteGeneral, CopyHeader and CopyKey flush the file; UpdateKey does not.
#pragma once

#include "pixcore/fits_image.h"

namespace pixcore {

class OutputList;

class FitsOutputImage : public FitsImage {
 public:
  // `type` is the pixel type to write (11, 21, 31, 42 or 82).
  FitsOutputImage(char const** descriptor, int type, short level);
  FitsOutputImage(char const* name, int type, short level);
  FitsOutputImage(const FitsOutputImage& other);
  ~FitsOutputImage() override;

  // Appends the keyword and flushes; a NaN value of type 82 or 42 is written
  // as the string "NaN" with a warning.
  virtual void WriteKey(char const* name, char const* comment, void* value, int type);
  // The file name without its directory, as a string, with WriteKey.
  virtual void WriteFilenameKeyword(char const* name, char const* comment, char const* file);
  // Replaces the keyword's value and comment, or appends it; a NaN value of
  // type 82 or 42 is not written (a warning is printed).
  virtual void UpdateKey(char const* name, char const* comment, void* value, int type);
  virtual void UpdateFilenameKeyword(char const* name, char const* comment, char const* file);
  // SIMPLE, BITPIX, NAXIS (2 for one frame, 3 for more), NAXIS1, NAXIS2 and,
  // for two frames or more, NAXIS3 right after NAXIS2 (a stale NAXIS3 of a
  // copied header is removed for one frame). Values are updated, so a
  // copied header gets this image's.
  virtual void WriteStdKeywords();
  // All nx*ny*frames pixels in the image's type (TBYTE: the low 8 bits).
  virtual void WriteImage();
  // DATE, the tool's PROC keyword, <tag>VERSN, <tag>IMAGE and <tag>RTIME
  // (processor seconds), each updated.
  virtual void WriteGeneral();
  // The echo of a list's parameters (or of the status record's list), each
  // under its FITS keyword with its label as comment; nothing once the
  // status code is non-zero.
  virtual void WriteParameterList(OutputList* list);
  virtual void WriteParameterList();
  // Copies the whole header of the source's current image but BSCALE,
  // BZERO, CHECKSUM and DATASUM (the output is written unscaled and holds
  // other data), and BLANK unless the output keeps the source's unscaled
  // integers in the same BITPIX.
  virtual void CopyHeader(FitsImage& source);
  // Copies one keyword (value and comment) of the source, type 11, 16, 21,
  // 31, 42 or 82; a keyword the source lacks is skipped.
  virtual void CopyKey(FitsInputImage& source, char const* name, int type);
  // WriteStdKeywords, WriteGeneral, WriteImage, WriteParameterList.
  virtual void WriteAll(OutputList* list);
  virtual void WriteAll();

  // The echo of one parameter: the keyword replaced or added, so that a
  // copied header keeps no stale value; a NaN double is written as the
  // string "NaN", as WriteKey does.
  void EchoKey(char const* name, char const* comment, void* value, int type);

 private:
  // True when the file is open; otherwise reports the not-open error.
  bool RequireOpen(int code);
  // Reports a failed write on the output, which Close then removes.
  void WriteFailed(char const* message, int code, int status);
  void WriteFailed(char const* message, char const* text, int code, int status);
  // Removes the cards of a copied header that are true of the source only.
  void LeaveOutInputOnlyCards(FitsImage& source, int* status);
  // Gives a copied header's data unit this image's type and sizes (nothing
  // for an empty header); 0 or a CFITSIO status.
  int ResizeCopiedImage(long bitpix, int naxis, long* naxes);
  // Places NAXIS3 right after NAXIS2 (or updates it); 0 or a CFITSIO status.
  int PlaceNaxis3(long frames);
};

}  // namespace pixcore
