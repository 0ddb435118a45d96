// A pixel buffer tied to one FITS file named by a parameter (FitsImage), and
// the reader of the first plane of the primary image (FitsInputImage).
//
// Every operation that touches the file returns at once when the filename
// cell holds no value: an optional image that the user did not name is
// skipped throughout a tool. Reports go through the status record with the
// object, so the essential level decides whether they end the run.
#pragma once

#include <fitsio.h>

#include "pixcore/object.h"
#include "pixcore/pixel_buffer.h"
#include "support/output/output_file.h"

namespace pixcore {

class InputMask;

class FitsImage : public virtual object, public virtual Image {
 public:
  fitsfile* fptr;  // the open file, or null

  // The filename cell from a descriptor (parsed later by object::Parse);
  // pixel type 0 lets the reader take the file's type. -vv prints the type.
  FitsImage(char const** descriptor, int type, short level);
  // The filename cell holds `name` and is never echoed.
  FitsImage(char const* name, int type, short level);
  // An in-memory copy with its own pixels; no file and no filename cell.
  FitsImage(const FitsImage& other);
  FitsImage& operator=(const FitsImage&) = delete;
  ~FitsImage() override;

  // "r" opens read-only (with the library version check) and records the
  // file as an input of the run. "w" creates a temporary beside the file,
  // which Close renames over it; a name that is one of the run's inputs is
  // refused with "output would replace its input" (0x1E0046) before
  // anything is written. Returns 0; 0x280040 without a file name (silently)
  // or with an empty one; 0x1E0049 for another mode; 0x1E1000 | CFITSIO
  // status when CFITSIO fails (105 when the temporary cannot be made).
  virtual int Open(char const* mode);
  // Closes the file. An output is renamed over its name when its pixels
  // were written, no write on it failed and the run has not failed;
  // otherwise it is removed.
  virtual void Close();
  // Reports "too many bad pixels" (35) when more than `max` pixels of a
  // float or double image are NaN.
  virtual void CheckBadPixels(int max);

 protected:
  bool HasName() const;
  // Copies another image's pixels into this one (the copy constructors).
  void CopyPixelsOf(Image& other);
  // Prints why a write on the output failed, naming the output by its own
  // name with the library's and the system's reason, and clears the
  // library's messages, which name the hidden temporary. Call it right
  // after the failure, before errno changes.
  void ReportOutputFailure(int fits_status);

  skyweave::OutputFile output_;  // the output after Open("w"), until Close
  bool output_failed_ = false;   // a write on the output failed
  bool pixels_written_ = false;  // the output's pixels were written

 private:
  int CreateOutput();
  void FinishOutput(int close_status);
};

class FitsInputImage : public FitsImage {
 public:
  FitsInputImage(char const** descriptor, int type, short level);
  FitsInputImage(char const* name, int type, short level);
  FitsInputImage(const FitsInputImage& other);

  // Reads the first plane of the primary image into the requested pixel
  // type (the file's when 0); one frame, data plane kPlaneAll.
  void ReadImage();
  // Reads a keyword of the primary header as `type` into `value` (and its
  // comment), opening the file when needed. *status is CFITSIO's status of
  // the read; a failure is never an error of the tool.
  void ReadKey(char const* name, void* value, int type, int* status);
  void ReadKey(char const* name, void* value, int type, char* comment, int* status);
  // Whether a frame of the data plane's range holds more than `max` NaN
  // pixels, or a larger fraction than `fraction` of its pixels.
  bool MaxNumberBadPixelsExceeded(int max);
  bool MaxNumberBadPixelsExceeded(float fraction);
  // Not implemented: prints a note and returns 0.
  double getPixelSize();

  // Bit-mask overlays: the pixels a mask rejects become NaN (float, double)
  // or 0 (integer types). One mask object; one optional mask from its
  // descriptors; numbered masks (count descriptor); numbered mask lists, of
  // which line `line` names this image's mask.
  virtual void OverlayMask(InputMask& mask);
  virtual void OverlayMask(char const** mask_descriptor, char const** value_descriptor);
  virtual void OverlayMask(char const** mask_descriptor, char const** value_descriptor,
                           char const** count_descriptor);
  virtual void OverlayMask(char const** list_descriptor, char const** value_descriptor,
                           char const** count_descriptor, int line);

 protected:
  // First and one-past-last pixel index of the data plane's range.
  void PlaneRange(size_t* begin, size_t* end);
  // Reads, checks and overlays one mask given by its filename cell.
  void ApplyNamedMask(InputMask& mask);
};

}  // namespace pixcore
