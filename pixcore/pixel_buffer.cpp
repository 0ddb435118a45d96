/*
 * Holds an image as one block of pixels, frame after frame, and allocates, fills, converts, copies
 * or borrows that block. The data_type code selects the storage through with_storage, which runs a
 * generic lambda for the matching C++ type, so the pixel loops are written once. The block, its
 * typed views and the owns_data flag must change together: ReleaseData clears them, SetViews
 * refreshes the views, and the flag decides whether the block is freed. Set data_type before
 * allocating.
 */
#include "pixcore/pixel_buffer.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "pixcore/error_codes.h"
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "support/polygon/nanvalue.h"

namespace pixcore {

namespace {

// ---- per-pixel conversion ----

template <class T>
bool is_blank_value(T v) {
  if constexpr (std::is_same_v<T, float>) return iznanf(v) != 0;
  else if constexpr (std::is_same_v<T, double>) return iznand(v) != 0;
  else if constexpr (std::is_same_v<T, int>) return v == kBlankInt;
  else return v == kBlankShort;
}

template <class T>
T blank_of() {
  // memcpy carries over the exact bytes of the NaN constants, with no numeric conversion in
  // between.
  T v;
  if constexpr (std::is_same_v<T, float>) std::memcpy(&v, &const_nan_float, sizeof v);
  else if constexpr (std::is_same_v<T, double>) std::memcpy(&v, &const_nan_double, sizeof v);
  else if constexpr (std::is_same_v<T, int>) v = kBlankInt;
  else v = kBlankShort;
  return v;
}

// A float or double value into an integer type: truncated toward zero;
// values beyond the type's range and infinities are clamped to the largest
// non-blank value of that sign (so a bright pixel saturates instead of
// becoming a blank or an undefined conversion).
template <class D, class S>
D float_to_integer(S v) {
  // double holds every int and short exactly, so the range tests below are exact too. For a short
  // destination 40000.7 gives 32767, -40000.7 gives -32767 and -3.9 gives -3. NaN must be caught
  // by the caller: it passes both tests and its cast is undefined.
  const double x = static_cast<double>(v);
  const double top = static_cast<double>(std::numeric_limits<D>::max());
  if (x >= top) return std::numeric_limits<D>::max();
  if (x <= -top) return static_cast<D>(-std::numeric_limits<D>::max());
  return static_cast<D>(x);
}

// One pixel by the conversion table: blanks become the destination's blank.
template <class S, class D>
D convert_pixel(S v) {
  // Comes first so that a blank is never treated as a number by the branches below. It also
  // applies when both types are equal, so a NaN leaves here as the library's own NaN pattern.
  if (is_blank_value(v)) return blank_of<D>();
  if constexpr (std::is_same_v<S, D>) {
    return v;
  } else if constexpr (std::is_floating_point_v<D>) {
    if constexpr (std::is_same_v<S, double> && std::is_same_v<D, float>) {
      // A finite double beyond the float range has no defined conversion, so 1e39 is turned into
      // infinity explicitly.
      if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
      if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    }
    // An int above 2^24 may be rounded in a float: 16777217 becomes 16777216.
    return static_cast<D>(v);
  } else if constexpr (std::is_floating_point_v<S>) {
    return float_to_integer<D>(v);
  } else if constexpr (std::is_same_v<D, short>) {
    // int to short: the low 16 bits
    const uint16_t low = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
    // For example 70000 is 0x11170, whose low 16 bits are 0x1170, so the result is 4464. The
    // memcpy reinterprets those bits as signed.
    short out;
    std::memcpy(&out, &low, sizeof out);
    return out;
  } else {
    return static_cast<D>(v);  // short to int: sign-extended
  }
}

template <class S, class D>
void convert_array(const void* src, void* dst, size_t n) {
  const S* s = static_cast<const S*>(src);
  D* d = static_cast<D*>(dst);
  for (size_t i = 0; i < n; ++i) d[i] = convert_pixel<S, D>(s[i]);
}

// Calls f with a null pointer of the storage type of `type`; false for an
// unknown type.
template <class F>
bool with_storage(int type, F&& f) {
  // The null pointers only carry a type into the lambda and are never dereferenced. Byte pixels
  // use short storage, so code that handles raw memory must count them at the size of a short.
  switch (type) {
    case kPixelDouble: f(static_cast<double*>(nullptr)); return true;
    case kPixelFloat: f(static_cast<float*>(nullptr)); return true;
    case kPixelInt: f(static_cast<int*>(nullptr)); return true;
    case kPixelShort:
    case kPixelByte: f(static_cast<short*>(nullptr)); return true;
    default: return false;
  }
}

// Converts n pixels between any two of the five types.
bool convert_buffer(int src_type, const void* src, int dst_type, void* dst, size_t n) {
  // The nested calls select one convert_array for the pair of storage types. If either code is
  // unknown the inner lambda does not run and done stays false.
  bool done = false;
  with_storage(src_type, [&](auto* s) {
    using S = std::remove_pointer_t<decltype(s)>;
    done = with_storage(dst_type, [&](auto* d) {
      using D = std::remove_pointer_t<decltype(d)>;
      convert_array<S, D>(src, dst, n);
    });
  });
  return done;
}

size_t element_size(int type) {
  // Stays 0 for an unknown type, which AllocateDataMemory uses as its test.
  size_t size = 0;
  with_storage(type, [&](auto* p) { size = sizeof(*p); });
  return size;
}

void free_buffer(void* p, int type) {
  if (p == nullptr) return;
  // delete[] needs the element type that new[] used, so the type passed in must be the one the
  // block was allocated with.
  with_storage(type, [&](auto* typed) { delete[] static_cast<decltype(typed)>(p); });
}

// Types 11 and 21 share one storage.
int storage_class(int type) { return type == kPixelByte ? kPixelShort : type; }

}  // namespace

bool is_pixel_type(int type) {
  return type == kPixelByte || type == kPixelShort || type == kPixelInt || type == kPixelFloat ||
         type == kPixelDouble;
}

Image::Image()
    : data_type(kPixelNone), data(nullptr), ddata(nullptr), fdata(nullptr), idata(nullptr),
      sdata(nullptr), data_plane(kPlaneFirst), num_frames(1), nx(0), ny(0), owns_data(false) {}

Image::~Image() { ReleaseData(); }

void Image::ReleaseData() {
  // Frees by the current data_type, so the type must not change while an owned block is still
  // attached; ConvertData detaches its block first for this reason. The dimensions are kept.
  if (owns_data) free_buffer(data, data_type);
  data = nullptr;
  ddata = nullptr;
  fdata = nullptr;
  idata = nullptr;
  sdata = nullptr;
  owns_data = false;
}

// Leaves at most one view non-null, the one matching data_type. Call it after a change of data or
// data_type, or the views point to the old block.
void Image::SetViews() {
  ddata = data_type == kPixelDouble ? static_cast<double*>(data) : nullptr;
  fdata = data_type == kPixelFloat ? static_cast<float*>(data) : nullptr;
  idata = data_type == kPixelInt ? static_cast<int*>(data) : nullptr;
  sdata = (data_type == kPixelShort || data_type == kPixelByte) ? static_cast<short*>(data) : nullptr;
}

size_t Image::PixelCount() const {
  if (nx < 1 || ny < 1 || num_frames < 1) return 0;
  // The casts come before the products: 50000 x 50000 is 2500000000, which would overflow an int.
  return static_cast<size_t>(nx) * static_cast<size_t>(ny) * static_cast<size_t>(num_frames);
}

// The first argument passed on depends on whether the image holds data at the time of the call, so
// moving a Report across a release or an allocation changes it.
void Image::Report(char const* message, uint32_t code) {
  object::Stat.PrintErrorMessage(haveData() ? 1 : 0, message, static_cast<int>(code));
}

void Image::AllocateDataMemory() {
  // The old block goes first, so each early return below leaves the image without data, which
  // callers detect with haveData().
  ReleaseData();
  const size_t size = element_size(data_type);
  if (size == 0) return;
  const size_t count = PixelCount();
  if (count == 0) return;
  // nx, ny and frames are ints, so the product fits size_t; the pixel count
  // must also fit the int interface (getNumPixels, indices).
  void* p = nullptr;
  // A count above INT_MAX skips the allocation and is reported below like a failed one.
  if (count <= static_cast<size_t>(INT_MAX)) {
    with_storage(data_type, [&](auto* typed) {
      using T = std::remove_pointer_t<decltype(typed)>;
      // The empty parentheses set the pixels to zero, and nothrow turns a failure into the null
      // tested below.
      p = new (std::nothrow) T[count]();
    });
  }
  if (p == nullptr) {
    object::Stat.PrintErrorMessage(1, "malloc failed allocating  image",
                                   static_cast<int>(fn::IMAGE_ALLOCATE | msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  data = p;
  owns_data = true;
  SetViews();
}

void Image::Allocate(int x, int y) { Allocate(x, y, 1); }

void Image::Allocate(int x, int y, int frames) {
  // Tested before anything is changed, so a refused call keeps the old shape and pixels.
  if (x < 1 || y < 1 || frames < 1) {
    Report("couldn't allocate zero size image", fn::IMAGE_ALLOCATE | msg::VALUE_MISSING);
    return;
  }
  nx = x;
  ny = y;
  num_frames = frames;
  AllocateDataMemory();
}

bool Image::CopySourceReady(const void* src) {
  if (!haveData()) {
    Report("memory hasn't beeb allocated copying data for image", fn::IMAGE_COPYDATA | msg::DATA_NOT_ALLOCATED);
    return false;
  }
  if (src == nullptr) {
    Report("missing input data copying data for image", fn::IMAGE_COPYDATA | msg::VALUE_MISSING);
    return false;
  }
  return true;
}

void Image::CopyMemory(void* src) {
  if (!is_pixel_type(data_type)) {
    Report("unknown data type", fn::IMAGE_SETNAN | msg::UNKNOWN_DATA_TYPE);
    return;
  }
  if (!CopySourceReady(src)) return;
  // Copies all frames without conversion: src must hold PixelCount() elements in the storage of
  // data_type, which means shorts for a byte image.
  std::memcpy(data, src, PixelCount() * element_size(data_type));
}

void Image::PointToMemory(void* p) {
  if (!is_pixel_type(data_type)) {
    Report("unknown data type", fn::IMAGE_SETNAN | msg::UNKNOWN_DATA_TYPE);
    return;
  }
  if (p == data) {
    // Releasing here would free the very block being handed in, so only the ownership is updated.
    owns_data = p != nullptr;
    return;
  }
  ReleaseData();
  data = p;
  // The image takes the block over and later frees it with delete[] as the storage of data_type.
  // It must therefore come from a matching new[], and the caller must not free it. The dimensions
  // are not touched here and have to describe the block already.
  owns_data = p != nullptr;
  SetViews();
}

void Image::SetDataPlane(int plane) { data_plane = plane; }

void Image::CopyData(void* src, int n) {
  if (!CopySourceReady(src)) return;
  const int plane = nx * ny;
  if (n > plane) {
    std::printf(" %d data is given in CopyData, the image is only %d, only this much is copied\n", n, plane);
  } else if (n < plane) {
    std::printf("the image is bigger %d, only %d data is given in CopyData,  only this much is copied\n",
                plane, n);
  }
  // The smaller count wins: a 10 x 10 image given 120 values takes 100, and given 60 it keeps its
  // old pixels from index 60 on. A count of zero or less copies nothing.
  const int count = n < plane ? n : plane;
  if (count > 0) std::memcpy(data, src, static_cast<size_t>(count) * element_size(data_type));
}

void Image::CopyData(void* dst, int k, int t) {
  if (!haveData()) {
    Report("memory hasn't been allocated copying data for image", fn::IMAGE_COPYFRAME | msg::DATA_NOT_ALLOCATED);
    return;
  }
  if (k > num_frames) {
    Report("frame number is greater than the number of frames", fn::IMAGE_COPYFRAME | msg::VALUE_OUT_OF_RANGE);
    return;
  }
  if (k < 1) {
    Report("frame number is less than 1", fn::IMAGE_COPYFRAME | msg::VALUE_OUT_OF_RANGE);
    return;
  }
  if (!is_pixel_type(t)) {
    Report("unknown data type", fn::IMAGE_COPYFRAME | msg::UNKNOWN_DATA_TYPE);
    return;
  }
  if (dst == nullptr) {
    Report("missing output array copying data for image", fn::IMAGE_COPYFRAME | msg::VALUE_MISSING);
    return;
  }
  const size_t plane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  // Frames count from 1. The same offset is used in dst, so dst is an array for the whole stack,
  // not for one frame: with 100 x 50 pixels, frame 2 is written from element 5000 on.
  const size_t offset = static_cast<size_t>(k - 1) * plane;
  const char* src = static_cast<const char*>(data) + offset * element_size(data_type);
  char* out = static_cast<char*>(dst) + offset * element_size(t);
  convert_buffer(data_type, src, t, out, plane);
}

void Image::SetData(void* value) {
  if (!haveData()) {
    Report("memory hasn't beeb allocated copying data for image", fn::IMAGE_SETDATA | msg::DATA_NOT_ALLOCATED);
    return;
  }
  if (value == nullptr) return;
  const size_t plane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  const bool known = with_storage(data_type, [&](auto* typed) {
    using T = std::remove_pointer_t<decltype(typed)>;
    // The value is read in the storage type of the image, so a byte image needs a pointer to a
    // short.
    const T v = *static_cast<const T*>(value);
    T* p = static_cast<T*>(data);
    for (size_t i = 0; i < plane; ++i) p[i] = v;
  });
  if (!known) Report("unknown data type", fn::IMAGE_SETDATA | msg::UNKNOWN_DATA_TYPE);
}

void Image::ConvertData(int t) {
  if (!haveData()) {
    Report("memory hasn't been allocated before converting data for image",
           fn::IMAGE_COPYFRAME | msg::DATA_NOT_ALLOCATED);
    return;
  }
  // The old block is detached before data_type changes. Otherwise the ReleaseData inside
  // AllocateDataMemory would free the source pixels, and under the wrong type. Both blocks exist
  // until the conversion is done.
  void* old_data = data;
  const int old_type = data_type;
  const bool old_owned = owns_data;
  data = nullptr;
  owns_data = false;
  SetViews();
  data_type = t;
  AllocateDataMemory();
  const bool convertible = is_pixel_type(old_type) && is_pixel_type(t) &&
                           storage_class(old_type) != storage_class(t);
  if (convertible && haveData()) {
    convert_buffer(old_type, old_data, t, data, PixelCount());
  } else {
    Report("unknown data type", fn::IMAGE_COPYFRAME | msg::UNKNOWN_DATA_TYPE);
  }
  // Uses the old type, and only for an owned block; a borrowed one stays with its owner.
  if (old_owned) free_buffer(old_data, old_type);
}

// The checks run before the own block is released, so a refusal leaves this image unchanged. On
// success it has the new shape but no data, and the caller must attach or allocate some. The type
// codes must be equal, so a byte and a short image do not match although they share a storage.
bool Image::TakeShapeOf(Image& src) {
  if (!src.haveData()) {
    Report("missing input data copying image", fn::IMAGE_COPYDATA | msg::VALUE_MISSING);
    return false;
  }
  if (src.data_type != data_type) {
    Report("data type mismatch copying image", fn::IMAGE_COPYDATA | msg::WRONG_DATA_TYPE);
    return false;
  }
  ReleaseData();
  nx = src.getX();
  ny = src.getY();
  num_frames = src.getNumFrames();
  return true;
}

void Image::CopyImage(Image& src) {
  // Copying an image onto itself has to stop here, because TakeShapeOf would release the pixels
  // about to be copied.
  if (&src == this || !TakeShapeOf(src)) return;
  AllocateDataMemory();
  if (!haveData()) {
    Report("malloc failed copying image", fn::IMAGE_COPYDATA | msg::MEMORY_ALLOCATION_FAILED);
    return;
  }
  std::memcpy(data, src.data, PixelCount() * element_size(data_type));
}

void Image::PointToImageXXX(Image& src) {
  if (&src == this || !TakeShapeOf(src)) return;
  data = src.data;
  // The pixels are borrowed: src must outlive this use and must not release or reallocate its
  // block meanwhile.
  owns_data = false;
  SetViews();
}

bool Image::SameSize(Image& other) {
  // Compares the dimensions only; the data types may differ.
  return nx == other.getX() && ny == other.getY() && num_frames == other.getNumFrames();
}

int Image::getDataPlane() { return data_plane; }
int Image::getX() { return nx; }
int Image::getY() { return ny; }
int Image::getNumFrames() { return num_frames; }
// Computed from the dimensions, whether or not data is present. The INT_MAX limit in
// AllocateDataMemory keeps the cast in range for blocks allocated there.
int Image::getNumPixels() { return static_cast<int>(PixelCount()); }
bool Image::haveData() { return data != nullptr; }

}  // namespace pixcore
