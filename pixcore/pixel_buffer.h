// The typed pixel buffer of every image class: one image of up to three
// axes (x, y, frames) in one contiguous buffer of one of five pixel types,
// named by their CFITSIO data-type codes, with conversion between the
// types and copies in and out. It knows nothing of files.
//
// Pixel (x, y) of frame k (from 1) is element (k-1)*nx*ny + y*nx + x: x runs
// fastest, as in a FITS file. Blanks: NaN in float and double images,
// -32768 in 16-bit images, -2147483648 in 32-bit images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixcore {

// Pixel types (CFITSIO data-type codes). A TBYTE image is held as 16-bit
// integers in 0..255 and narrowed to bytes only when written.
inline constexpr int kPixelNone = 0;  // not chosen yet (a reader takes the file's)
inline constexpr int kPixelByte = 11;
inline constexpr int kPixelShort = 21;
inline constexpr int kPixelInt = 31;
inline constexpr int kPixelFloat = 42;
inline constexpr int kPixelDouble = 82;

// Blank values of the integer pixel types.
inline constexpr short kBlankShort = -32768;
inline constexpr int kBlankInt = INT32_MIN;

// True for the five pixel types.
bool is_pixel_type(int type);

// Data planes: which frames the mask overlay and the bad-pixel limit act on.
inline constexpr int kPlaneAll = 1;
inline constexpr int kPlaneFirst = 2;
inline constexpr int kPlaneLast = 3;

class Image {
 public:
  int data_type;     // pixel type code, kPixelNone before one is chosen
  void* data;        // the buffer, null while the image holds no pixels
  double* ddata;     // the buffer for type 82, else null
  float* fdata;      // the buffer for type 42, else null
  int* idata;        // the buffer for type 31, else null
  short* sdata;      // the buffer for types 21 and 11, else null
  int data_plane;    // kPlaneAll, kPlaneFirst (the default) or kPlaneLast
  int num_frames;    // third axis, at least 1
  int nx;            // first axis
  int ny;            // second axis
  // Whether the image releases the buffer: false while it views another
  // image's buffer (PointToImageXXX).
  bool owns_data;

  Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  // Allocates nx*ny*frames zeroed values of the pixel type, releasing a
  // buffer the image holds; for another type nothing is allocated. A size
  // whose pixel count exceeds the int range, or a failed allocation, ends
  // the run ("malloc failed allocating  image").
  virtual void AllocateDataMemory();
  // Copies nx*ny*frames values of the pixel type from src.
  virtual void CopyMemory(void* src);
  // Adopts p (an array allocation of the pixel type, new T[]) as the
  // buffer; the image releases it.
  virtual void PointToMemory(void* p);
  // frames := 1 (or the given count), sizes set, then AllocateDataMemory.
  // A size or frame count below 1 changes nothing.
  virtual void Allocate(int nx, int ny);
  virtual void Allocate(int nx, int ny, int frames);
  virtual void SetDataPlane(int plane);
  // Copies min(n, nx*ny) values of the pixel type from src to the start.
  virtual void CopyData(void* src, int n);
  // Writes frame k (from 1) into dst converted to type t, at the same index
  // as in the buffer: dst[(k-1)*nx*ny] .. dst[k*nx*ny - 1].
  virtual void CopyData(void* dst, int k, int t);
  // Sets the first nx*ny pixels to *value (of the pixel type).
  virtual void SetData(void* value);
  // Converts every pixel to type t in a new buffer; the old one is released.
  virtual void ConvertData(int t);
  // Releases this image's buffer, takes src's sizes and copies its pixels
  // (src of the same type).
  virtual void CopyImage(Image& src);
  // Releases this image's buffer and views src's (no copy): src must
  // outlive this image's use of the pixels; the viewer never releases them.
  virtual void PointToImageXXX(Image& src);
  virtual bool SameSize(Image& other);
  virtual int getDataPlane();
  virtual int getX();
  virtual int getY();
  virtual int getNumFrames();
  virtual int getNumPixels();
  virtual bool haveData();

 protected:
  // Releases the buffer when owned and clears the buffer and the views.
  void ReleaseData();
  // Points the view of the pixel type at the buffer.
  void SetViews();
  // The checks before pixels are copied in from src: this image holds a
  // buffer and src is given (else reported, false).
  bool CopySourceReady(const void* src);
  // The start of CopyImage and PointToImageXXX: src must hold pixels of
  // this image's type (else reported, false); then this image's buffer is
  // released and src's sizes taken.
  bool TakeShapeOf(Image& src);
  // nx*ny*frames (0 when a size is below 1).
  size_t PixelCount() const;
  // Reports through the status record; fatal exactly when the image holds
  // a buffer now.
  void Report(char const* message, uint32_t code);
};

}  // namespace pixcore
