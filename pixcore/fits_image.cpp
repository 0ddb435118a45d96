/*
 * Ties a pixel buffer to a FITS file through CFITSIO and reads the first image plane into it. Open
 * either opens an existing file or has output_ supply the name under which a new one is created;
 * Close ends both cases and passes an output to FinishOutput, which commits or discards it.
 * ReadImage opens on demand, checks axes and BITPIX, lets plan_read choose the type of the read
 * and a later conversion, and fills the buffer that the NaN counts use. Failures go to the shared
 * record Stat, whose code also decides whether an output is kept.
 */
#include "pixcore/fits_image.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "support/common/fits_file.h"
#include "support/output/fits_output.h"
#include "support/polygon/nanvalue.h"

namespace pixcore {

namespace {

// The codes join a function part and a message part by bitwise or. Those with kFitsioFlag are
// completed with CFITSIO's status where an open fails: 0x1E1000 | 105 gives 0x1E1069.
constexpr int kNoName = static_cast<int>(fn::FITSIMAGE_NAME | msg::VALUE_MISSING);
constexpr int kFitsIo = static_cast<int>(fn::FITSIMAGE_IO | kFitsioFlag);
constexpr int kReadFailed = static_cast<int>(fn::FITSIN_READIMAGE | kFitsioFlag);
constexpr int kReadAlloc = static_cast<int>(fn::FITSIN_READIMAGE | msg::MEMORY_ALLOCATION_FAILED);
constexpr int kNoPixels = static_cast<int>(fn::INPUTIMAGE_DATA | msg::DATA_NOT_ALLOCATED);
constexpr int kNotFloat = static_cast<int>(fn::IMAGE_SETNAN | msg::UNKNOWN_DATA_TYPE);

// The pixel type that holds a BITPIX value; 0 for another value.
int type_of_bitpix(long bitpix) {
  switch (bitpix) {
    case 8:
      return kPixelByte;
    case 16:
      return kPixelShort;
    case 32:
      return kPixelInt;
    case -32:
      return kPixelFloat;
    case -64:
      return kPixelDouble;
    // A BITPIX of 64 ends up here too, so ReadImage turns such a file down before it allocates
    // anything.
    default:
      return kPixelNone;
  }
}

// How ReadImage reads a file: into `read` (a pixel type, also the CFITSIO
// type of the read), then converted to `convert` unless that is 0. A
// `direct` read of scaled integer data lets CFITSIO apply BZERO and BSCALE
// and mark BLANK pixels with the destination's blank.
struct ReadPlan {
  int read = kPixelNone;
  int convert = kPixelNone;
  bool direct = false;
};

// Examples: an unscaled 16-bit file requested as float is read as short and then converted. With
// BZERO 32768 its physical values run from 0 to 65535, beyond a signed short, so it is read
// directly as float.
ReadPlan plan_read(int requested, int file_type, bool scaled) {
  ReadPlan plan;
  plan.read = file_type;
  if (requested == kPixelNone || requested == file_type) return plan;
  // The byte branch of ReadImage stores shorts in sdata anyway, so no conversion is planned and
  // data_type stays kPixelByte.
  if (requested == kPixelShort && file_type == kPixelByte) return plan;  // held as type 11
  if (scaled && (requested == kPixelInt || requested == kPixelFloat || requested == kPixelDouble)) {
    // An unsigned or scaled integer file read as 16 bits first would be
    // clipped; read it straight into the requested type.
    plan.read = requested;
    plan.direct = true;
    return plan;
  }
  plan.convert = requested;
  return plan;
}

// Works on the half-open range [begin, end), which must lie inside the buffer. Integer images give
// 0, so a caller that must tell "no NaN" from "cannot hold NaN" asks nan_countable first.
size_t count_nan(const Image& image, size_t begin, size_t end) {
  size_t n = 0;
  if (image.fdata != nullptr) {
    for (size_t i = begin; i < end; ++i) n += iznanf(image.fdata[i]) ? 1 : 0;
  } else if (image.ddata != nullptr) {
    for (size_t i = begin; i < end; ++i) n += iznand(image.ddata[i]) ? 1 : 0;
  }
  return n;
}

// The bad-pixel counts need pixels of a type that holds NaN; an error
// otherwise.
bool nan_countable(FitsInputImage& image) {
  if (!image.haveData()) {
    object::Stat.PrintErrorMessage(&image, "memory has not been allocated for input image",
                                   kNoPixels);
    return false;
  }
  if (image.fdata == nullptr && image.ddata == nullptr) {
    object::Stat.PrintErrorMessage(&image, "data type can not be set to NaN", kNotFloat);
    return false;
  }
  return true;
}

// Whether a frame of the pixel range [begin, end) holds too many NaN pixels
// by `too_many(bad, pixels_per_frame)`.
template <class TooMany>
bool any_frame_exceeds(const Image& image, size_t begin, size_t end, TooMany too_many) {
  // The range must consist of whole, nonempty planes, because f advances by plane and each count
  // runs to f + plane. With nx = 100 and ny = 50, the range [0, 15000) is tested as frames
  // starting at 0, 5000 and 10000, and the first one over the limit ends the loop.
  const size_t plane = static_cast<size_t>(image.nx) * static_cast<size_t>(image.ny);
  for (size_t f = begin; f < end; f += plane) {
    if (too_many(count_nan(image, f, f + plane), plane)) return true;
  }
  return false;
}

}  // namespace

// ---- FitsImage ----

FitsImage::FitsImage(char const** descriptor, int type, short level)
    : object(descriptor, level), Image(), fptr(nullptr) {
  data_type = type;
  num_frames = 1;
  // A null pointer must not reach %s, hence the empty text for a missing descriptor.
  if (Stat.very_verbose) {
    std::printf("data type is set to %d for %s\n", type,
                descriptor != nullptr && descriptor[0] != nullptr ? descriptor[0] : "");
  }
}

FitsImage::FitsImage(char const* name, int type, short level)
    : object(name, level), Image(), fptr(nullptr) {
  data_type = type;
  num_frames = 1;
}

// The bases start out empty instead of being copied, so the two objects share neither a pixel
// buffer nor a file handle. The const_cast is there because CopyPixelsOf takes a non-const Image.
FitsImage::FitsImage(const FitsImage& other) : object(), Image(), fptr(nullptr) {
  CopyPixelsOf(const_cast<FitsImage&>(other));
}

// In a destructor the virtual call resolves to this class's own Close, not to an override. If a
// derived destructor has closed the file already, fptr is null and the call returns at once.
FitsImage::~FitsImage() { Close(); }

bool FitsImage::HasName() const { return filename != nullptr && filename->have_value; }

void FitsImage::CopyPixelsOf(Image& other) {
  if (!other.haveData()) {
    Stat.PrintErrorMessage(this, "data missing for copying fits image",
                           static_cast<int>(fn::IMAGE_COPYDATA | msg::VALUE_MISSING));
    return;
  }
  // Type and sizes must be set before AllocateDataMemory, which takes no arguments and has only
  // these members to go by.
  data_type = other.data_type;
  nx = other.getX();
  ny = other.getY();
  num_frames = other.getNumFrames();
  AllocateDataMemory();
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "malloc failed while copying fits image",
                           static_cast<int>(fn::IMAGE_COPYDATA | msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  CopyMemory(other.data);
}

int FitsImage::Open(char const* mode) {
  if (!HasName()) return kNoName;
  if (filename->value[0] == '\0') {
    Stat.PrintErrorMessage(this, "filename is not given for", kNoName);
    return kNoName;
  }
  // Whatever this object still has open is finished before the mode is even checked, so an earlier
  // output is committed or removed here also when the new open then fails.
  Close();
  const bool reading = mode != nullptr && std::strcmp(mode, "r") == 0;
  if (!reading && (mode == nullptr || std::strcmp(mode, "w") != 0)) {
    const int code = static_cast<int>(fn::FITSIMAGE_IO | msg::VALUE_OUT_OF_RANGE);
    Stat.PrintErrorMessage(this, "unknown mode opening FITS file", mode != nullptr ? mode : "",
                           code);
    return code;
  }
  if (!reading) return CreateOutput();
  int status = 0;
  // The open passes the library version this code was compiled against, so
  // a mismatched CFITSIO refuses to open; a pipe, device, stream or network
  // name is refused before it (it would block the open or never end).
  skyweave::open_fits_input(&fptr, filename->value, &status);
  // Failed opens are counted as well.
  ++io_counters().fits_opens;
  if (status != 0) {
    // Close, ReadKey and ReadImage take a non-null fptr for an open file, so a failed open has to
    // leave it null.
    fptr = nullptr;
    Stat.PrintErrorMessage(this, "couldn't open FITS file ", kFitsIo, status);
    return kFitsIo | status;
  }
  // The file itself, without CFITSIO's extension or filter syntax.
  char root[FLEN_FILENAME] = {0};
  // A status of its own keeps a parsing failure from spoiling the successful open; the full name
  // is then recorded instead. For "a.fits[1]" the root is "a.fits".
  int root_status = 0;
  fits_parse_rootname(filename->value, root, &root_status);
  skyweave::record_input_file(root_status == 0 ? root : filename->value);
  Stat.PrintMessage(this, "opened  FITS file");
  return 0;
}

int FitsImage::CreateOutput() {
  // The name is looked up among the inputs recorded so far, to which Open("r") adds the file it
  // has opened. The test precedes output_.begin, so a refusal leaves output_ untouched.
  if (skyweave::is_recorded_input(filename->value)) {
    const int code = static_cast<int>(fn::FITSIMAGE_IO | msg::OPEN_FAILED);
    Stat.PrintErrorMessage(this, "output would replace its input", code);
    return code;
  }
  int status = 0;
  std::string error;
  // CFITSIO creates the file under the name output_ gives, not under filename->value, which is
  // taken over only by the commit in FinishOutput.
  if (output_.begin(filename->value, &error)) {
    fits_create_file(&fptr, output_.fits_create_name().c_str(), &status);
  } else {
    ffpmsg(error.c_str());  // the log's CFITSIO report then says why
    status = FILE_NOT_CREATED;
  }
  if (status != 0) {
    fptr = nullptr;
    output_.discard();
    Stat.PrintErrorMessage(this, "couldn't open FITS file ", kFitsIo, status);
    return kFitsIo | status;
  }
  // One object can write several outputs in turn, and the flags of the previous one must not
  // decide what happens to this one.
  output_failed_ = false;
  pixels_written_ = false;
  Stat.PrintMessage(this, "opened  FITS file");
  return 0;
}

void FitsImage::Close() {
  if (fptr == nullptr) return;
  int status = 0;
  fits_close_file(fptr, &status);
  // The handle is dropped whether or not the close succeeded, and before anything is reported, so
  // no later Close can use it again.
  fptr = nullptr;
  if (output_.active()) {
    FinishOutput(status);
    return;
  }
  // With an error already in Stat.code, a failed close of an input adds no second report.
  if (status != 0 && Stat.code == 0)
    Stat.PrintErrorMessage(this, "error closing fits file", kFitsIo, status);
}

void FitsImage::ReportOutputFailure(int fits_status) {
  // The text is fetched before the message stack is cleared. The clearing in turn comes before the
  // quiet test, so that the messages are gone even when nothing is printed.
  const std::string reason = skyweave::fits_status_text(fits_status);
  fits_clear_errmsg();
  if (essential == kOptionalQuiet && !Stat.verbose) return;
  std::printf("ERROR: %s: %s: %s\n", Stat.program != nullptr ? Stat.program : "", filename->value,
              reason.c_str());
}

// A file that got only keywords closes with status 0 but has pixels_written_ false: it is
// discarded with a plain message and no error. A nonzero close status is reported as an error
// unless Stat.code already holds one.
void FitsImage::FinishOutput(int close_status) {
  if (!output_failed_ && pixels_written_ && close_status == 0 && Stat.code == 0) {
    std::string error;
    if (output_.commit(&error)) return;
    ffpmsg(error.c_str());  // "<target>: <reason>" for the log's report
    // A failed commit is turned into a close status, so that the lines below discard the output
    // and report it like a failed close.
    close_status = FILE_NOT_CLOSED;
  } else if (close_status != 0 && Stat.code == 0) {
    ReportOutputFailure(close_status);
  }
  output_.discard();
  if (Stat.code != 0) return;  // the failed run ends without this output
  if (close_status != 0) {
    Stat.PrintErrorMessage(this, "error closing fits file", kFitsIo, close_status);
  } else {
    Stat.PrintMessage(this, "removed the unfinished output");
  }
}

void FitsImage::CheckBadPixels(int max) {
  // NaN pixels of all frames are added up here, unlike in MaxNumberBadPixelsExceeded, which judges
  // frame by frame.
  const size_t bad = count_nan(*this, 0, PixelCount());
  // The count is made signed before the comparison. Compared as unsigned, a max of -1 would become
  // the largest size_t and never be exceeded.
  if (static_cast<long long>(bad) > max) {
    Stat.PrintErrorMessage(this, "too many bad pixels", static_cast<int>(msg::TOO_MANY_BAD_PIXELS));
  }
}

// ---- FitsInputImage ----

FitsInputImage::FitsInputImage(char const** descriptor, int type, short level)
    : object(descriptor, level), Image(), FitsImage(descriptor, type, level) {}

// object and Image are virtual bases, so the most derived class initialises them: the name must be
// passed to object here, because the same call inside FitsImage's constructor is skipped.
FitsInputImage::FitsInputImage(char const* name, int type, short level)
    : object(name, level), Image(), FitsImage(name, type, level) {}

FitsInputImage::FitsInputImage(const FitsInputImage& other) : object(), Image(), FitsImage(other) {}

void FitsInputImage::ReadKey(char const* name, void* value, int type, int* status) {
  ReadKey(name, value, type, nullptr, status);
}

void FitsInputImage::ReadKey(char const* name, void* value, int type, char* comment, int* status) {
  // *status keeps the caller's value on this path, so a caller that started from 0 would take the
  // unread value for a good one.
  if (!HasName()) return;
  int local = 0;
  int* st = status != nullptr ? status : &local;
  *st = 0;
  // Open's return value carries function and flag bits, so it is not passed on as a CFITSIO
  // status; a still null fptr becomes FILE_NOT_OPENED instead.
  if (fptr == nullptr) Open("r");
  if (fptr == nullptr) {
    *st = FILE_NOT_OPENED;
  } else {
    fits_read_key(fptr, type, name, value, comment, st);
  }
  if (*st == 0) {
    Stat.PrintMessage(this, "read key", name);
    return;
  }
  // A missing keyword is the caller's to judge: keep CFITSIO's message
  // stack clean for the run log.
  fits_clear_errmsg();
  Stat.PrintMessage(this, "attemted to read key", name);
  Stat.PrintMessage(this, "I_fits_return_status =", *st);
}

void FitsInputImage::ReadImage() {
  if (!HasName()) return;
  if (fptr == nullptr && Open("r") != 0) return;
  if (fptr == nullptr) return;
  int status = 0, found = 0;
  long axes[3] = {0, 0, 0};
  // Asks for NAXIS1 to NAXIS3. A missing NAXIS3 is no error: a two-dimensional file gives found =
  // 2.
  fits_read_keys_lng(fptr, "NAXIS", 1, 3, axes, &found, &status);
  if (status != 0) {
    Stat.PrintErrorMessage(this, "couldn't read the dimensions", kReadFailed, status);
    return;
  }
  if (found < 2) {
    Stat.PrintErrorMessage(this, "image has fewer than two axes",
                           static_cast<int>(fn::FITSIN_READIMAGE | msg::VALUE_OUT_OF_RANGE));
    return;
  }
  long bitpix = 0;
  ReadKey("BITPIX", &bitpix, TLONG, &status);
  if (status != 0) {
    Stat.PrintErrorMessage(this, "couldn't read bitpix", kReadFailed, status);
    return;
  }
  int equivalent = 0;
  // The equivalent type differs from BITPIX when BZERO or BSCALE change the values: 16 bits with
  // BZERO 32768 is reported as unsigned short. If this query fails, the file counts as unscaled
  // and status is reset, since CFITSIO would refuse the read with an old error in it.
  fits_get_img_equivtype(fptr, &equivalent, &status);
  const int file_type = type_of_bitpix(bitpix);
  const ReadPlan plan = plan_read(data_type, file_type, status == 0 && equivalent != bitpix);
  status = 0;
  // The order matters: the product is formed only once both axes are known to lie in 1 to INT_MAX,
  // which keeps it within a 64-bit long. 40000 x 50000 passes; 50000 x 50000 = 2500000000 does
  // not.
  const bool sizes_ok = axes[0] >= 1 && axes[1] >= 1 && axes[0] <= INT_MAX && axes[1] <= INT_MAX &&
                        axes[0] * axes[1] <= INT_MAX;
  // The old pixels go before nx, ny and data_type change, as these describe the buffer. After this
  // point a failure leaves the image without data.
  ReleaseData();
  if (file_type == kPixelNone || !sizes_ok) {
    Stat.PrintErrorMessage(this, "couldn't allocate data", kReadAlloc);
    return;
  }
  // For now this is the type CFITSIO will deliver, so that the buffer fits the read; ConvertData
  // brings it to the requested type at the end.
  data_type = plan.read;
  nx = static_cast<int>(axes[0]);
  ny = static_cast<int>(axes[1]);
  num_frames = 1;  // only the first plane is read
  data_plane = kPlaneAll;
  AllocateDataMemory();
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "couldn't allocate data", kReadAlloc);
    return;
  }
  const LONGLONG n = static_cast<LONGLONG>(nx) * ny;
  int any_null = 0;
  if (plan.read == kPixelByte) {
    // CFITSIO delivers bytes; they are widened to the shorts of a TBYTE image.
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    unsigned char null_byte = 0;
    fits_read_img(fptr, TBYTE, 1, n, &null_byte, bytes.data(), &any_null, &status);
    for (size_t i = 0; i < bytes.size(); ++i) sdata[i] = bytes[i];
  } else {
    // A null value of 0 substitutes nothing; a direct read of scaled data
    // marks BLANK pixels with the destination's blank.
    double null_double = plan.direct ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    float null_float = plan.direct ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
    int null_int = plan.direct ? kBlankInt : 0;
    short null_short = 0;
    // CFITSIO interprets the null value by the type code of the read, so the pointer must lead to
    // a variable of exactly that type.
    void* null_value = plan.read == kPixelDouble  ? static_cast<void*>(&null_double)
                       : plan.read == kPixelFloat ? static_cast<void*>(&null_float)
                       : plan.read == kPixelInt   ? static_cast<void*>(&null_int)
                                                  : static_cast<void*>(&null_short);
    fits_read_img(fptr, plan.read, 1, n, null_value, data, &any_null, &status);
  }
  if (status != 0) {
    ReleaseData();  // no half-read pixels passed on
    Stat.PrintErrorMessage(this, "couldn't read image", kReadFailed, status);
    return;
  }
  if (plan.convert != kPixelNone) ConvertData(plan.convert);
  Stat.PrintMessage(this, "read image");
  Stat.PrintMessage(this, "I_Length_X = ", nx);
  Stat.PrintMessage(this, "I_Length_Y = ", ny);
  Stat.PrintMessage(this, "I_Num_Frames = ", num_frames);
}

void FitsInputImage::PlaneRange(size_t* begin, size_t* end) {
  // Negative sizes count as 0, because a cast to size_t would make them huge. For 10 x 10 pixels
  // and 3 frames the range is [0, 100) for the first plane, [200, 300) for the last and [0, 300)
  // otherwise.
  const size_t plane = static_cast<size_t>(nx < 0 ? 0 : nx) * static_cast<size_t>(ny < 0 ? 0 : ny);
  const size_t total = PixelCount();
  *begin = 0;
  *end = total;
  if (data_plane == kPlaneFirst) {
    *end = plane < total ? plane : total;
  } else if (data_plane == kPlaneLast && total >= plane) {
    *begin = total - plane;
  }
}

// A false result also covers pixels that could not be counted; nan_countable has then reported the
// error.
bool FitsInputImage::MaxNumberBadPixelsExceeded(int max) {
  if (!nan_countable(*this)) return false;
  size_t begin = 0, end = 0;
  PlaneRange(&begin, &end);
  return any_frame_exceeds(*this, begin, end,
                           [max](size_t bad, size_t) { return static_cast<long long>(bad) > max; });
}

// The argument's type picks the overload: an int is a pixel count, a float a share of the frame,
// and a double is ambiguous and does not compile. The limit itself is still allowed: with 400
// pixels and 0.25, 100 NaN pixels pass and 101 exceed it.
bool FitsInputImage::MaxNumberBadPixelsExceeded(float fraction) {
  if (!nan_countable(*this)) return false;
  size_t begin = 0, end = 0;
  PlaneRange(&begin, &end);
  return any_frame_exceeds(*this, begin, end, [fraction](size_t bad, size_t plane) {
    return static_cast<double>(bad) / static_cast<double>(plane) > fraction;
  });
}

double FitsInputImage::getPixelSize() {
  std::printf("have to write the function, for now just setting to 0");
  return 0.0;
}

// ---- reading a parameter cell back from a header ----

template <class T>
void ListElement<T>::fits_input(FitsInputImage* image) {
  if (image == nullptr || object::Stat.code != 0) return;
  // Stays "not found" when the image has no file name and ReadKey returns
  // without reading.
  int status = KEY_NO_EXIST;
  // Reading into a local keeps the old value intact when the keyword is missing; only have_value
  // is cleared then.
  T read{};
  image->ReadKey(keyword, &read, type_code, &status);
  if (status != 0) {
    have_value = 0;
    return;
  }
  // memcpy serves the string cell, which is an array and cannot be assigned, as well as the
  // numbers.
  std::memcpy(&value, &read, sizeof value);
  have_value = 1;
}

// The template's body is visible only in this source file, so other sources can link to fits_input
// just for the types instantiated here.
template void ListElement<StringValue>::fits_input(FitsInputImage*);
template void ListElement<double>::fits_input(FitsInputImage*);
template void ListElement<int>::fits_input(FitsInputImage*);
template void ListElement<short>::fits_input(FitsInputImage*);

}  // namespace pixcore
