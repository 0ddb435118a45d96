/*
 * Writes an image's pixels and keywords to the FITS file that the inherited Open("w") has created.
 * The public write steps return silently without a filename and report an error when the file is
 * not open. WriteAll gives the working order: size keywords, date and versions, pixels, then the
 * parameter cells, which OutputList and ListElement send back through EchoKey. A header copied
 * with CopyHeader belongs before all of these, because WriteStdKeywords then adapts it to this
 * image. WriteFailed sets output_failed_ and WriteImage sets pixels_written_, and from these flags
 * Close decides whether the output is kept.
 */
#include "pixcore/fits_output_image.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pixcore/utilities.h"
#include "support/common/processor_seconds.h"
#include "support/polygon/nanvalue.h"

namespace pixcore {

namespace {

constexpr char const* kNotOpenWrite = "trying to write into file that isn't open";
constexpr int kUpdateFailed = static_cast<int>(fn::FITSOUT_WRITEKEY | kFitsioFlag);

// The flush after each write step: the library's buffers go to the file.
// A flush of the whole file would also close the header unit, and the
// library would then write the data unit as zeros ahead of the pixels,
// which doubles what an output costs to write.
void flush_buffers(fitsfile* fptr, int* status) { fits_flush_buffer(fptr, 0, status); }

// The pointer is read according to the CFITSIO type code, so the two must match. Types other than
// TDOUBLE and TFLOAT cannot hold NaN and give false.
bool is_nan_value(const void* value, int type) {
  if (value == nullptr) return false;
  if (type == TDOUBLE) return iznand(*static_cast<const double*>(value)) != 0;
  if (type == TFLOAT) return iznanf(*static_cast<const float*>(value)) != 0;
  return false;
}

// The counterpart of type_of_bitpix in the reader. A kPixelByte image gives 8 although its pixels
// are held as shorts, and 0 tells the callers that there is no BITPIX to write.
long bitpix_of(int type) {
  switch (type) {
    case kPixelDouble:
      return -64;
    case kPixelFloat:
      return -32;
    case kPixelShort:
      return 16;
    case kPixelByte:
      return 8;
    case kPixelInt:
      return 32;
    default:
      return 0;
  }
}

// ToLower changes its text in place, so it gets a private, null-terminated buffer; the return
// statement builds a new string from that buffer before it goes away.
std::string lower_case(char const* text) {
  std::string s = text != nullptr ? text : "";
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back('\0');
  ToLower(buf.data());
  return buf.data();
}

std::string text_or_empty(char const* text) { return text != nullptr ? text : ""; }

}  // namespace

FitsOutputImage::FitsOutputImage(char const** descriptor, int type, short level)
    : object(descriptor, level), Image(), FitsImage(descriptor, type, level) {}

FitsOutputImage::FitsOutputImage(char const* name, int type, short level)
    : object(name, level), Image(), FitsImage(name, type, level) {}

FitsOutputImage::FitsOutputImage(const FitsOutputImage& other)
    : object(), Image(), FitsImage(other) {}

// Closes while the object is still a FitsOutputImage. The base destructor calls Close again, finds
// fptr null and does nothing.
FitsOutputImage::~FitsOutputImage() { Close(); }

// The flag comes first, so Close will discard the file whatever the reports lead to.
// ReportOutputFailure must precede PrintErrorMessage, whose own output could change errno before
// the system's reason is read.
void FitsOutputImage::WriteFailed(char const* message, int code, int status) {
  output_failed_ = true;
  ReportOutputFailure(status);
  Stat.PrintErrorMessage(this, message, code, status);
}

void FitsOutputImage::WriteFailed(char const* message, char const* text, int code, int status) {
  output_failed_ = true;
  ReportOutputFailure(status);
  Stat.PrintErrorMessage(this, message, text, code, status);
}

// The code passed in names the calling method in the error. Callers test HasName first, so an
// image without a filename is skipped silently and never gets here.
bool FitsOutputImage::RequireOpen(int code) {
  if (fptr != nullptr) return true;
  Stat.PrintErrorMessage(this, kNotOpenWrite, code);
  return false;
}

// Writes (append) or updates one keyword and flushes; a NaN value is
// written as the text 'NaN' with a warning. Returns CFITSIO's status.
static int put_key_or_nan(fitsfile* fptr, bool update, char const* name, char const* comment,
                          void* value, int type) {
  int status = 0;
  // A FITS header has no notation for a NaN number, so the keyword gets a text value instead.
  if (is_nan_value(value, type)) {
    char nan_text[] = "NaN";
    if (update)
      fits_update_key(fptr, TSTRING, name, nan_text, comment, &status);
    else
      fits_write_key(fptr, TSTRING, name, nan_text, comment, &status);
    std::printf("WARNING!! NaN value was written for keyword %s", name);
  } else if (update) {
    fits_update_key(fptr, type, name, value, comment, &status);
  } else {
    fits_write_key(fptr, type, name, value, comment, &status);
  }
  // The status of the key write is carried into the flush, so one test in the caller covers both
  // steps.
  flush_buffers(fptr, &status);
  return status;
}

// Appends without looking for an existing card, so writing the same name twice leaves two cards;
// UpdateKey and EchoKey replace the first one instead.
void FitsOutputImage::WriteKey(char const* name, char const* comment, void* value, int type) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FITSOUT_KEY | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  int status = put_key_or_nan(fptr, false, name, comment, value, type);
  if (status != 0) {
    WriteFailed("attemted to write key", name, static_cast<int>(fn::FITSIMAGE_IO | kFitsioFlag),
                status);
    return;
  }
  Stat.PrintMessage(this, "wrote key", name);
}

void FitsOutputImage::UpdateKey(char const* name, char const* comment, void* value, int type) {
  if (!HasName() ||
      !RequireOpen(static_cast<int>(fn::FITSOUT_UPDATEKEY | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  // Unlike EchoKey, this leaves the header as it was when the value is NaN, so an earlier good
  // value survives.
  if (is_nan_value(value, type)) {
    std::printf("WARNING!! There was an attempt to update %s keyword  with  NaN value\n", name);
    return;
  }
  // No flush follows here: the card stays in CFITSIO's buffers until a later step flushes them or
  // the file is closed.
  int status = 0;
  fits_update_key(fptr, type, name, value, comment, &status);
  if (status != 0) {
    WriteFailed("attemted to update key", name, kUpdateFailed, status);
    return;
  }
  Stat.PrintMessage(this, "updated key", name);
}

void FitsOutputImage::EchoKey(char const* name, char const* comment, void* value, int type) {
  if (!HasName() ||
      !RequireOpen(static_cast<int>(fn::FITSOUT_PARAMS | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  int status = put_key_or_nan(fptr, true, name, comment, value, type);
  if (status != 0) {
    WriteFailed("attemted to write key", name, static_cast<int>(fn::FITSIMAGE_IO | kFitsioFlag),
                status);
    return;
  }
  Stat.PrintMessage(this, "wrote key", name);
}

void FitsOutputImage::WriteFilenameKeyword(char const* name, char const* comment,
                                           char const* file) {
  char root[FLEN_VALUE];
  getRootFilename(root, file);
  WriteKey(name, comment, root, TSTRING);
}

// Replaces a card of the same name, where WriteFilenameKeyword would add another one.
void FitsOutputImage::UpdateFilenameKeyword(char const* name, char const* comment,
                                            char const* file) {
  char root[FLEN_VALUE];
  getRootFilename(root, file);
  UpdateKey(name, comment, root, TSTRING);
}

int FitsOutputImage::PlaceNaxis3(long frames) {
  int status = 0;
  char card[FLEN_CARD];
  // An existing card is changed where it stands, so its position after NAXIS2 is kept.
  if (fits_read_card(fptr, "NAXIS3", card, &status) == 0) {
    fits_update_key_lng(fptr, "NAXIS3", frames, "number of frames", &status);
    return status;
  }
  // The failed search left KEY_NO_EXIST in status, and CFITSIO would skip the following calls if
  // it stayed there.
  status = 0;
  fits_clear_errmsg();
  // Reading NAXIS2 puts the insertion point right after it, where NAXIS3
  // must stand for the file to be valid.
  fits_read_card(fptr, "NAXIS2", card, &status);
  fits_insert_key_lng(fptr, "NAXIS3", frames, "number of frames", &status);
  return status;
}

int FitsOutputImage::ResizeCopiedImage(long bitpix, int naxis, long* naxes) {
  int status = 0, keys = 0;
  fits_get_hdrspace(fptr, &keys, nullptr, &status);
  // A new file has no cards yet and so no data unit to resize; an unknown pixel type offers no
  // size to resize to.
  if (status != 0 || keys == 0 || bitpix == 0) return status;
  // A copied header defines the data unit of its source; CFITSIO reserves
  // it when the header is flushed, and would leave the bytes of a larger
  // source (another BITPIX, more planes) after this image's data.
  fits_resize_img(fptr, static_cast<int>(bitpix), naxis, naxes, &status);
  return status;
}

void FitsOutputImage::WriteStdKeywords() {
  if (!HasName() ||
      !RequireOpen(static_cast<int>(fn::FITSOUT_UPDATEKEY | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  {
    // For a single frame the axis count passed is 2, and CFITSIO then ignores the third entry.
    long axes[3] = {nx, ny, num_frames};
    const int status = ResizeCopiedImage(bitpix_of(data_type), num_frames >= 2 ? 3 : 2, axes);
    if (status != 0) {
      WriteFailed("attemted to update key", "NAXIS", kUpdateFailed, status);
      return;
    }
  }
  // On a new file each update appends its card, so these calls must keep the order that FITS
  // demands at the start of a header: SIMPLE, BITPIX, NAXIS, NAXIS1, NAXIS2. In a copied header
  // the cards are changed in place.
  int simple = 1;
  UpdateKey("SIMPLE", "STANDARD FITS FORMAT", &simple, TLOGICAL);
  // The sizes are copied to long variables because TLONG makes CFITSIO read a long through the
  // pointer; the int members would be misread.
  long bitpix = bitpix_of(data_type);
  if (bitpix != 0) UpdateKey("BITPIX", "number of bits per data pixel", &bitpix, TLONG);
  const long frames = num_frames;
  long naxis = frames >= 2 ? 3 : 2;
  long n1 = nx, n2 = ny;
  UpdateKey("NAXIS", "number of axis", &naxis, TLONG);
  UpdateKey("NAXIS1", "x-axis length", &n1, TLONG);
  UpdateKey("NAXIS2", "y-axis length", &n2, TLONG);
  int status = 0;
  // Several frames need NAXIS3 right after NAXIS2. A single frame must not keep the card, for
  // example one that came with the copied header of a three-plane input, as it would contradict
  // NAXIS = 2.
  if (frames >= 2) {
    status = PlaceNaxis3(frames);
  } else if (fits_delete_key(fptr, "NAXIS3", &status) != 0 && status == KEY_NO_EXIST) {
    status = 0;  // no stale NAXIS3 to remove
    fits_clear_errmsg();
  }
  if (status != 0) WriteFailed("attemted to update key", "NAXIS3", kUpdateFailed, status);
}

void FitsOutputImage::WriteGeneral() {
  if (!HasName() ||
      !RequireOpen(static_cast<int>(fn::FITSOUT_GENERAL | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  Stat.PrintMessage(this, "Write General");
  int status = 0;
  fits_write_date(fptr, &status);
  flush_buffers(fptr, &status);
  if (status != 0) {
    WriteFailed("couldn't write date", static_cast<int>(fn::FITSOUT_WRITEDATE | kFitsioFlag),
                status);
    return;
  }
  const std::string program = lower_case(Stat.program);
  // The tag is a prefix: "AB" gives ABVERSN, ABIMAGE and ABRTIME. With up to three characters the
  // names stay within the eight of a standard FITS keyword.
  const std::string tag = text_or_empty(Stat.tag);
  if (Stat.keyword_name != nullptr && Stat.keyword_name[0] != '\0') {
    fits_update_key_str(fptr, Stat.keyword_name, program.c_str(), text_or_empty(Stat.title).c_str(),
                        &status);
  }
  const std::string version_comment = "Version number of " + program + " program";
  // Written with two fixed decimals, so a version of 1.5 appears as 1.50. One status runs through
  // these updates and is tested once after the flush.
  fits_update_key_fixdbl(fptr, (tag + "VERSN").c_str(), Stat.version, 2, version_comment.c_str(),
                         &status);
  fits_update_key_fixflt(fptr, (tag + "IMAGE").c_str(), pixcore_version(), 2,
                         "Version number of pixcore library", &status);
  flush_buffers(fptr, &status);
  if (status != 0) {
    WriteFailed("couldn't write version number", kUpdateFailed, status);
    return;
  }
  // The time is taken at this moment, so in WriteAll it does not include the writing of the
  // pixels.
  double seconds = module_processor_seconds();
  EchoKey((tag + "RTIME").c_str(), "Processing time (seconds)", &seconds, TDOUBLE);
}

void FitsOutputImage::WriteImage() {
  if (!HasName() ||
      !RequireOpen(static_cast<int>(fn::FITSOUT_IMAGE | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for image",
                           static_cast<int>(fn::FITSOUT_IMAGE | msg::DATA_NOT_ALLOCATED));
    return;
  }
  int status = 0;
  // The keywords may have been changed since CFITSIO last read the header
  // (a copied header, then this image's sizes): define the data from them.
  fits_set_hdustruc(fptr, &status);
  // The pixels go out as they are held, whatever scaling keywords the
  // header may carry.
  fits_set_bscale(fptr, 1.0, 0.0, &status);
  // The count covers all frames, which are written in one run from pixel 1, the first in CFITSIO's
  // counting.
  const LONGLONG n = static_cast<LONGLONG>(PixelCount());
  bool written = true;
  switch (data_type) {
    case kPixelDouble:
    case kPixelFloat:
    case kPixelShort:
    case kPixelInt:
      // The pixel type constant serves as CFITSIO's type code as well, so the held type goes out
      // without conversion.
      fits_write_img(fptr, data_type, 1, n, data, &status);
      break;
    case kPixelByte: {
      // Narrowed through a temporary: the image keeps its 16-bit values.
      std::vector<unsigned char> bytes(static_cast<size_t>(n));
      // Only the low eight bits are kept: 200 stays 200, but 300 becomes 44 and -1 becomes 255.
      for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(sdata[i] & 0xFF);
      fits_write_img(fptr, TBYTE, 1, n, bytes.data(), &status);
      break;
    }
    // An unknown type writes no pixels and raises no CFITSIO error; pixels_written_ then becomes
    // false and Close discards the file.
    default:
      written = false;
      break;
  }
  flush_buffers(fptr, &status);
  if (status != 0) {
    WriteFailed("couldn't write image", static_cast<int>(fn::FITSIN_READIMAGE | kFitsioFlag),
                status);
    return;
  }
  // Reached only after the flush has succeeded, so the flag never stands for pixels that CFITSIO
  // failed to write out.
  pixels_written_ = written;
  Stat.PrintMessage(this, "wrote image");
  Stat.PrintMessage(this, "I_Length_X = ", nx);
  Stat.PrintMessage(this, "I_Length_Y = ", ny);
  Stat.PrintMessage(this, "I_Num_Frames = ", num_frames);
}

void FitsOutputImage::WriteParameterList(OutputList* list) {
  if (!HasName() ||
      !RequireOpen(static_cast<int>(fn::FITSOUT_PARAMS | msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  // A null list is allowed and writes nothing.
  if (list != nullptr) list->FitsOutput(this);
}

void FitsOutputImage::WriteParameterList() { WriteParameterList(&Stat.list); }

void FitsOutputImage::CopyHeader(FitsImage& source) {
  // HasName is protected and cannot be called on another object through a FitsImage reference, so
  // its test is spelled out for the source.
  if (!HasName() || source.filename == nullptr || !source.filename->have_value) return;
  if (!RequireOpen(static_cast<int>(fn::FITSOUT_COPYHEADER | msg::FILE_NOT_OPEN_FOR_WRITE))) return;
  if (source.fptr == nullptr) {
    Stat.PrintErrorMessage(&source, "trying to read file that isn't open",
                           static_cast<int>(fn::FITSOUT_COPYHEADER | msg::FILE_NOT_OPEN_FOR_READ));
    return;
  }
  Stat.PrintMessage(this, "Copying header");
  int status = 0;
  // The copied BITPIX and NAXIS cards still describe the source. WriteStdKeywords has to run
  // before WriteImage, which has CFITSIO lay out the data from the header.
  fits_copy_header(source.fptr, fptr, &status);
  LeaveOutInputOnlyCards(source, &status);
  flush_buffers(fptr, &status);
  if (status != 0) WriteFailed("couldn't write image", kUpdateFailed, status);
}

void FitsOutputImage::LeaveOutInputOnlyCards(FitsImage& source, int* status) {
  if (*status != 0) return;
  // The output is written unscaled, and its data are not the input's: the
  // scaling and checksum cards would mislead every reader.
  std::vector<char const*> cards = {"BSCALE", "BZERO", "CHECKSUM", "DATASUM"};
  // BLANK names a raw integer value; it stays true only when the output
  // keeps the input's raw integers (same BITPIX, no scaling).
  int bitpix = 0, equivalent = 0;
  fits_get_img_type(source.fptr, &bitpix, status);
  fits_get_img_equivtype(source.fptr, &equivalent, status);
  // Example: an unscaled 16-bit input written as short keeps BLANK, while the same input written
  // as float has -32 against 16 and loses it. A failed query also removes the card, and its status
  // is then cleared so that the deletions can run.
  if (*status != 0 || bitpix < 0 || equivalent != bitpix || bitpix_of(data_type) != bitpix) {
    cards.push_back("BLANK");
  }
  *status = 0;
  for (char const* card : cards) {
    // The loop removes repeated cards of the same name too; KEY_NO_EXIST is its normal end.
    // Another error stays in *status for CopyHeader to report.
    while (fits_delete_key(fptr, card, status) == 0) {
    }
    if (*status != KEY_NO_EXIST) return;
    *status = 0;
    fits_clear_errmsg();
  }
}

void FitsOutputImage::CopyKey(FitsInputImage& source, char const* name, int type) {
  if (!HasName() || source.filename == nullptr || !source.filename->have_value) return;
  if (!RequireOpen(static_cast<int>(fn::FITSOUT_COPYHEADER | msg::FILE_NOT_OPEN_FOR_WRITE))) return;
  if (source.fptr == nullptr) {
    Stat.PrintErrorMessage(&source, "trying to read file that isn't open",
                           static_cast<int>(fn::FITSOUT_COPYHEADER | msg::FILE_NOT_OPEN_FOR_READ));
    return;
  }
  Stat.PrintMessage(this, "Copying keyword");
  // One piece of storage serves all the types, since ReadKey writes through an untyped pointer;
  // the member that may be read afterwards is the one matching `type`.
  union {
    char text[256];
    unsigned char byte;
    short s;
    int i;
    float f;
    double d;
  } value;
  // Zeroed in full, so bytes that the read does not fill have a defined value.
  std::memset(&value, 0, sizeof value);
  char comment[FLEN_COMMENT] = {0};
  int status = 0;
  source.ReadKey(name, &value, type, comment, &status);
  // A keyword that the source lacks is no error: the output stays as it was and only a message is
  // given.
  if (status != 0) {
    Stat.PrintMessage(this, "couldn't copy keyword");
    return;
  }
  // Types without a branch here are still copied, just not printed.
  if (Stat.verbose) {
    if (type == TBYTE)
      std::printf("%s = %d\n", name, value.byte);
    else if (type == TSHORT)
      std::printf("%s = %d\n", name, value.s);
    else if (type == TINT)
      std::printf("%s = %d\n", name, value.i);
    else if (type == TSTRING)
      std::printf("%s = %s\n", name, value.text);
    else if (type == TFLOAT)
      std::printf("%s = %f\n", name, value.f);
    else if (type == TDOUBLE)
      std::printf("%s = %f\n", name, value.d);
  }
  UpdateKey(name, comment, &value, type);
  // UpdateKey reports its own failure and returns nothing, so status is still 0 from the read and
  // the test below concerns the flush alone.
  flush_buffers(fptr, &status);
  if (status != 0) WriteFailed("couldn't write Key", name, kUpdateFailed, status);
}

// The sizes must come before the pixels, because WriteImage has CFITSIO define the data unit from
// the header. Each step checks name and file by itself, so with no filename the whole call does
// nothing.
void FitsOutputImage::WriteAll(OutputList* list) {
  WriteStdKeywords();
  WriteGeneral();
  WriteImage();
  WriteParameterList(list);
}

void FitsOutputImage::WriteAll() { WriteAll(&Stat.list); }

// ---- the FITS echo of parameter cells ----

void OutputList::FitsOutput(FitsOutputImage* image) {
  // The walk keeps its place in cursor, so it has to start with a Reset; it goes on for as long as
  // Push returns 0.
  Reset();
  while (Push() == 0) {
    // The cell pointer carries no type of its own, so the cast relies on cursor->type matching the
    // ListElement behind it.
    switch (cursor->type) {
      case kTypeString:
        static_cast<ListElement<StringValue>*>(cursor->cell)->fits_output(image);
        break;
      case kTypeDouble:
        static_cast<ListElement<double>*>(cursor->cell)->fits_output(image);
        break;
      case kTypeInt:
        static_cast<ListElement<int>*>(cursor->cell)->fits_output(image);
        break;
      case kTypeShort:
        static_cast<ListElement<short>*>(cursor->cell)->fits_output(image);
        break;
      // An unknown type ends the whole walk, so the elements after it are not echoed either.
      default:
        std::printf("type %d unknown, add element to a list failed\n", cursor->type);
        return;
    }
  }
}

template <class T>
void ListElement<T>::fits_output(FitsOutputImage* image) {
  // Cells without a value are left out of the header, and once an error stands in Stat.code
  // nothing more is echoed.
  if (image == nullptr || object::Stat.code != 0 || !have_value) return;
  if (keyword[0] == '\0') return;  // the parameter has no FITS name
  // The choice is made at compile time because an array cell could not be copied by the plain
  // initialisation in the other branch.
  if constexpr (std::is_array_v<T>) {
    // Only the first word of the text is used: a cell holding "in.fits 3" passes "in.fits" on to
    // getRootFilename.
    std::istringstream words(value);
    std::string first;
    words >> first;
    char root[FLEN_VALUE];
    getRootFilename(root, first.c_str());
    image->EchoKey(keyword, label, root, TSTRING);
  } else {
    // EchoKey takes a non-const untyped pointer, so it is given a copy and the cell itself stays
    // out of reach.
    T v = value;
    image->EchoKey(keyword, label, &v, type_code);
  }
}

// These are the same types that FitsOutput casts to; another cell type needs a case there and an
// instantiation here.
template void ListElement<StringValue>::fits_output(FitsOutputImage*);
template void ListElement<double>::fits_output(FitsOutputImage*);
template void ListElement<int>::fits_output(FitsOutputImage*);
template void ListElement<short>::fits_output(FitsOutputImage*);

}  // namespace pixcore
