/*
 * Chooses the FITS or the table implementation of an image by the extension of its file name and
 * sends later calls to the one chosen. Open stores the choice in format, and reading and writing
 * rely on it, so Open has to come first; before it, or for an unknown extension, they have no
 * effect. The choice is not made again if the filename cell changes later. Calls into the bases
 * are qualified by class name, because unqualified ones would come back to these overrides.
 */
#include "pixcore/image_dispatch.h"

#include <cstring>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "pixcore/utilities.h"

namespace pixcore {

namespace {

bool has_file_name(const object& o) { return o.filename != nullptr && o.filename->have_value; }

// The format for the object's file name (kFormatNone without one).
int chosen_format(const object& o) {
  return has_file_name(o) ? image_file_format(o.filename->value) : static_cast<int>(kFormatNone);
}

}  // namespace

int image_file_format(char const* name) {
  if (name == nullptr || name[0] == '\0') return kFormatNone;
  char extension[8] = "";
  get_extention(name, extension);
  if (std::strcmp(extension, "fits") == 0) return kFormatFits;
  if (std::strcmp(extension, "tbl") == 0) return kFormatTable;
  return kFormatOther;
}

// ---------------------------------------------------------------- InputImage

InputImage::InputImage(char const** descriptor, int type, short level)
    : object(descriptor, level), Image(), TableInput(), FitsInputImage(descriptor, type, level),
      TableInputImage(), format(kFormatNone) {}

InputImage::InputImage(char const* name, int type, short level)
    : object(name, level), Image(), TableInput(), FitsInputImage(name, type, level),
      TableInputImage(), format(kFormatNone) {}

// The qualified call closes the table part alone; this class's own Close would go on to the FITS
// part as well.
InputImage::~InputImage() { TableInput::Close(); }

int InputImage::Open(char const* /*mode*/) {
  if (!has_file_name(*this)) return -1;
  format = chosen_format(*this);
  switch (format) {
    case kFormatFits:
      // The mode is fixed by the direction of the class, so a caller's argument cannot open an
      // input for writing.
      return FitsImage::Open("r");
    case kFormatTable:
      return TableInput::Open("r");
    case kFormatOther: {
      const int code = static_cast<int>(fn::IMAGE_BY_EXTENSION | msg::FORMAT_NOT_IMPLEMENTED);
      Stat.PrintErrorMessage(this, "ASCII input image format is not implemented", filename->value, code);
      return code;
    }
    default:
      return -1;  // an empty name
  }
}

void InputImage::Close() {
  // Both parts are closed whatever the format, so the call does not depend on which one Open
  // chose.
  TableInput::Close();
  FitsImage::Close();
}

void InputImage::ReadImage() {
  if (format == kFormatFits) FitsInputImage::ReadImage();
  else if (format == kFormatTable) TableInputImage::ReadImage();
}

// --------------------------------------------------------------- OutputImage

OutputImage::OutputImage(char const** descriptor, int type, short level)
    : object(descriptor, level), Image(), TableOutput(), FitsOutputImage(descriptor, type, level),
      TableOutputImage(), format(kFormatNone) {}

OutputImage::OutputImage(char const* name, int type, short level)
    : object(name, level), Image(), TableOutput(), FitsOutputImage(name, type, level),
      TableOutputImage(), format(kFormatNone) {}

OutputImage::~OutputImage() { File::Close(); }

int OutputImage::Open(char const* /*mode*/) {
  if (!has_file_name(*this)) return -1;
  format = chosen_format(*this);
  switch (format) {
    case kFormatFits:
      return FitsImage::Open("w");
    case kFormatTable:
      return File::Open("w");
    case kFormatOther:
      // Nothing is written for such a name, by design; say so with -v.
      Stat.PrintMessage(this, "output image format is not known, nothing is written");
      // With 0 the caller can carry on as after a normal open: for a name such as "map.dat",
      // Opened still gives 0 and the write methods below match neither format.
      return 0;
    default:
      return -1;  // an empty name
  }
}

void OutputImage::Close() {
  File::Close();
  FitsImage::Close();
}

int OutputImage::Opened() {
  // Close leaves format as it was, so the file handle has to decide here, not the format alone.
  if (format == kFormatFits) return fptr != nullptr ? 1 : 0;
  if (format == kFormatTable) return File::Opened();
  return 0;
}

void OutputImage::WriteImage() {
  // Tested again at each write, because format outlives the cell's value: a filename cell emptied
  // after Open stops the output.
  if (!has_file_name(*this)) return;
  if (format == kFormatFits) FitsOutputImage::WriteImage();
  else if (format == kFormatTable) TableOutputImage::WriteImage();
}

void OutputImage::WriteGeneral() {
  if (!has_file_name(*this)) return;
  if (format == kFormatFits) FitsOutputImage::WriteGeneral();
  else if (format == kFormatTable) TableOutput::WriteGeneral();
}

void OutputImage::WriteParameterList(OutputList* list) {
  if (!has_file_name(*this)) return;
  if (format == kFormatFits) FitsOutputImage::WriteParameterList(list);
  else if (format == kFormatTable) TableOutput::WriteParameterList(list);
}

void OutputImage::WriteParameterList() {
  if (!has_file_name(*this)) return;
  if (format == kFormatFits) FitsOutputImage::WriteParameterList();
  else if (format == kFormatTable) TableOutput::WriteParameterList();
}

void OutputImage::WriteAll(OutputList* list) {
  if (!has_file_name(*this)) return;
  // The chosen base runs the whole sequence. A virtual call it makes to WriteImage or WriteGeneral
  // passes through the overrides above, which settle on the same base because format is unchanged.
  if (format == kFormatFits) FitsOutputImage::WriteAll(list);
  else if (format == kFormatTable) TableOutputImage::WriteAll(list);
}

void OutputImage::WriteAll() {
  if (!has_file_name(*this)) return;
  if (format == kFormatFits) FitsOutputImage::WriteAll();
  else if (format == kFormatTable) TableOutputImage::WriteAll();
}

}  // namespace pixcore
