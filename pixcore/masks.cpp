/*
 * Applies bit masks to images and turns uncertainty images into weights. A mask goes through
 * Parse, Open and ReadImage before its pixels can be tested with Accepted. The descriptor forms of
 * OverlayMask build temporary InputMask objects and hand them to ApplyNamedMask, which ends in the
 * virtual OverlayMask(InputMask&): an ordinary image gets NaN or 0 there, a SigmaMask gets -1. For
 * a SigmaMask the order is ReadImage, Convert, then the overlays, because Convert would turn a -1
 * mark into the weight 1. Failures are reported through the shared Stat.
 */
#include "pixcore/masks.h"

#include <array>
#include <string>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/status.h"
#include "support/polygon/nanvalue.h"

namespace pixcore {

namespace {

constexpr int kNoPixels = static_cast<int>(fn::INPUTIMAGE_DATA | msg::DATA_NOT_ALLOCATED);

// A descriptor whose three strings have `number` appended ("%s%d").
class NumberedDescriptor {
 public:
  // Base "mask" with number 2 gives "mask2"; a null string gives just "2".
  NumberedDescriptor(char const** base, int number) {
    for (int k = 0; k < 3; ++k) {
      text_[k] = std::string(base != nullptr && base[k] != nullptr ? base[k] : "") +
                 std::to_string(number);
      names_[k] = text_[k].c_str();
    }
  }
  // A copy would hold pointers into the strings of the object it was copied from.
  NumberedDescriptor(const NumberedDescriptor&) = delete;
  NumberedDescriptor& operator=(const NumberedDescriptor&) = delete;
  // The pointers live only as long as this object, so the overlays below declare it ahead of the
  // mask that is built from it.
  char const** get() { return names_.data(); }

 private:
  std::array<std::string, 3> text_;
  std::array<char const*, 3> names_{};
};

// The file name, then, once the mask is named, its required mask value.
void parse_mask(object& mask, ListElement<short>* cell, short* value) {
  // The qualified call skips the virtual Parse, which for the mask classes leads back into this
  // function.
  mask.object::Parse();
  if (mask.filename == nullptr || !mask.filename->have_value) return;
  mask.MakeEssential();
  cell->Parse(&mask);
  // On this return and the next, *value keeps what it held, which is 0 in a newly built mask.
  if (!cell->have_value) {
    object::Stat.PrintErrorMessage(&mask, "mask value is not given",
                                   static_cast<int>(fn::PARAMETER_PARSE | msg::VALUE_MISSING));
    return;
  }
  if (cell->value < 0) {
    object::Stat.PrintErrorMessage(&mask, "mask value should be positive",
                                   static_cast<int>(fn::PARAMETER_PARSE | msg::VALUE_OUT_OF_RANGE));
    return;
  }
  *value = cell->value;
  object::Stat.PrintMessage(&mask, "mask value", static_cast<int>(*value));
}

// With mask value 6, a pixel of 1 shares no bit and is accepted, while a pixel of 4 gives 6 & 4 =
// 4 and is rejected. parse_mask refuses negative values, so with a value it has stored, the sign
// bit of a pixel alone never rejects.
bool mask_accepts(Image& mask, short value, int i) {
  // An index outside the mask counts as rejected, so overlaying a smaller mask directly also
  // blanks the pixels beyond it.
  if (i < 0 || i >= mask.getNumPixels() || mask.sdata == nullptr) return false;
  return (value & mask.sdata[i]) == 0;
}

ListElement<short>* zero_value_cell() {
  // The zero has type short because a bare literal 0 would also convert to the descriptor pointer
  // that the other constructor takes.
  const short zero = 0;
  return new ListElement<short>(zero);
}

}  // namespace

// ---- InputMask ----

InputMask::InputMask(char const** mask_descriptor, char const** value_descriptor, short level)
    : object(mask_descriptor, level),
      Image(),
      FitsInputImage(mask_descriptor, kPixelShort, level),
      mask_value_cell(new ListElement<short>(value_descriptor)) {}

// object and Image are virtual bases, so the most derived class has to construct them itself.
InputMask::InputMask(char const* name, char const** value_descriptor, short level)
    : object(name, level),
      Image(),
      FitsInputImage(name, kPixelShort, level),
      mask_value_cell(new ListElement<short>(value_descriptor)) {}

InputMask::InputMask(char const* name, short level)
    : object(name, level),
      Image(),
      FitsInputImage(name, kPixelShort, level),
      mask_value_cell(zero_value_cell()) {}

InputMask::~InputMask() { delete mask_value_cell; }

void InputMask::Parse() { parse_mask(*this, mask_value_cell, &mask_value); }

void InputMask::AddParameterToOutputList(OutputList* list) {
  if (list != nullptr) list->Add(mask_value_cell, kTypeShort);
}

void InputMask::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

bool InputMask::Accepted(int i) { return mask_accepts(*this, mask_value, i); }

// ---- OutputMask ----

OutputMask::OutputMask(char const** mask_descriptor, char const** value_descriptor, short level)
    : object(mask_descriptor, level),
      Image(),
      FitsOutputImage(mask_descriptor, kPixelShort, level),
      mask_value_cell(new ListElement<short>(value_descriptor)) {}

OutputMask::OutputMask(char const* name, short level)
    : object(name, level),
      Image(),
      FitsOutputImage(name, kPixelShort, level),
      mask_value_cell(zero_value_cell()) {}

OutputMask::~OutputMask() { delete mask_value_cell; }

void OutputMask::Parse() { parse_mask(*this, mask_value_cell, &mask_value); }

void OutputMask::AddParameterToOutputList(OutputList* list) {
  if (list != nullptr) list->Add(mask_value_cell, kTypeShort);
}

void OutputMask::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

bool OutputMask::Accepted(int i) {
  if (i < 0 || i >= getNumPixels() || sdata == nullptr) {
    Stat.PrintErrorMessage(this, "pixel index in outside of the image-mask",
                           static_cast<int>(fn::PARAMETER_PARSE | msg::VALUE_MISSING));
    return false;
  }
  return mask_accepts(*this, mask_value, i);
}

short OutputMask::SetBit(int i, short bits) {
  if (i < 0 || i >= getNumPixels() || sdata == nullptr) {
    Stat.PrintErrorMessage(this, "pixel index in outside of the image-mask",
                           static_cast<int>(fn::PARAMETER_PARSE | msg::VALUE_MISSING));
    return 0;
  }
  // Bits are added and never cleared: a pixel of 4 with bits 3 becomes 7. The OR is done in int,
  // hence the cast back to short.
  sdata[i] = static_cast<short>(sdata[i] | bits);
  return sdata[i];
}

// ---- the mask overlays of FitsInputImage ----

void FitsInputImage::OverlayMask(InputMask& mask) {
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for input image", kNoPixels);
    return;
  }
  if (!mask.haveData()) {
    Stat.PrintErrorMessage(&mask, "memory has not been allocated for sigma mask", kNoPixels);
    return;
  }
  size_t begin = 0, end = 0;
  PlaneRange(&begin, &end);
  // One loop serves all four pixel types. Accepted pixels are left alone, so the effects of
  // several masks add up.
  auto blank_rejected = [&](auto* pixels, auto blank) {
    for (size_t i = begin; i < end; ++i) {
      if (!mask.Accepted(static_cast<int>(i))) pixels[i] = blank;
    }
  };
  // The first pixel array that is present decides the type. Integer pixels have no NaN, so their
  // blank is 0 and cannot be told from a real 0.
  if (fdata != nullptr)
    blank_rejected(fdata, nanvalue_blank_float());
  else if (ddata != nullptr)
    blank_rejected(ddata, nanvalue_blank_double());
  else if (idata != nullptr)
    blank_rejected(idata, 0);
  else if (sdata != nullptr)
    blank_rejected(sdata, static_cast<short>(0));
  else {
    Stat.PrintErrorMessage(this, "data type can not be converted to NaN",
                           static_cast<int>(fn::IMAGE_SETNAN | msg::UNKNOWN_DATA_TYPE));
  }
}

void FitsInputImage::ApplyNamedMask(InputMask& mask) {
  mask.Parse();
  if (mask.Open("r") != 0) return;  // not named (or a non-fatal failure)
  mask.ReadImage();
  if (!mask.SameSize(*this)) {
    Stat.PrintErrorMessage(&mask, "input image and  a Mask are of different sizes",
                           static_cast<int>(fn::MASK_OVERLAY | msg::SIZE_MISMATCH));
    return;
  }
  // This call is virtual: on a SigmaMask it marks with -1 instead of blanking.
  OverlayMask(mask);
}

void FitsInputImage::OverlayMask(char const** mask_descriptor, char const** value_descriptor) {
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for input image", kNoPixels);
    return;
  }
  InputMask mask(mask_descriptor, value_descriptor, kOptionalQuiet);
  ApplyNamedMask(mask);
}

namespace {

// The number of numbered masks: the count parameter's value, 0 when not given.
int mask_count(object* owner, char const** count_descriptor) {
  ListElement<int> count(count_descriptor);
  count.Parse(owner);
  int n = 0;
  count.get_value(&n);
  return n;
}

}  // namespace

void FitsInputImage::OverlayMask(char const** mask_descriptor, char const** value_descriptor,
                                 char const** count_descriptor) {
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for input image", kNoPixels);
    return;
  }
  const int n = mask_count(this, count_descriptor);
  // Numbers start at 1: a count of 3 applies masks 1, 2 and 3, each with its own mask value, and a
  // pixel is blanked if any of them rejects it. A count of 0 or less applies none.
  for (int i = 1; i <= n; ++i) {
    NumberedDescriptor mask_i(mask_descriptor, i);
    NumberedDescriptor value_i(value_descriptor, i);
    InputMask mask(mask_i.get(), value_i.get(), kRequiredSilent);
    ApplyNamedMask(mask);
  }
}

void FitsInputImage::OverlayMask(char const** list_descriptor, char const** value_descriptor,
                                 char const** count_descriptor, int line) {
  if (!haveData()) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for input image", kNoPixels);
    return;
  }
  const int n = mask_count(this, count_descriptor);
  for (int i = 1; i <= n; ++i) {
    NumberedDescriptor list_i(list_descriptor, i);
    NumberedDescriptor value_i(value_descriptor, i);
    File list(list_i.get(), kRequiredSilent);
    list.Parse();
    list.Open("r");
    char name[File::kMaxLineLength + 1] = "";
    list.ReadListLine(name, line);
    list.Close();
    InputMask mask(name, value_i.get(), kRequiredSilent);
    ApplyNamedMask(mask);
  }
}

// ---- SigmaMask ----

SigmaMask::SigmaMask(char const* name, short level)
    : object(name, level), Image(), FloatInputImage(name, level) {}

SigmaMask::SigmaMask(char const** descriptor, short level)
    : object(descriptor, level), Image(), FloatInputImage(descriptor, level) {}

SigmaMask::~SigmaMask() {}

void SigmaMask::ReadImage() {
  FloatInputImage::ReadImage();
  converted_ = false;
}

void SigmaMask::Convert() {
  if (!haveData() || fdata == nullptr) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for sigma mask", kNoPixels);
    return;
  }
  if (converted_) {
    Stat.PrintMessage(this, "sigmas already converted to weights");
    return;
  }
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) {
    const float s = fdata[i];
    // NaN is tested first because it also compares unequal to 0 and would otherwise stay NaN. A
    // sigma of 2 gives 0.25 and 0.5 gives 4. Squaring in double keeps large sigmas finite: 1e20
    // squared is beyond the range of float.
    if (iznanf(s))
      fdata[i] = -1.0f;
    else if (s != 0.0f)
      fdata[i] = static_cast<float>(1.0 / (static_cast<double>(s) * s));
  }
  converted_ = true;
}

// Excluded pixels get -1, which no weight 1/sigma^2 can equal, so they stay distinct from a sigma
// of 0, which remains 0.
void SigmaMask::OverlayMask(InputMask& mask) {
  if (!haveData() || fdata == nullptr) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for sigma mask", kNoPixels);
    return;
  }
  if (!mask.haveData()) {
    Stat.PrintErrorMessage(&mask, "memory has not been allocated for input mask", kNoPixels);
    return;
  }
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) {
    if (!mask.Accepted(i)) fdata[i] = -1.0f;
  }
}

// The base form must be called by its qualified name, or this method would call itself. The work
// comes back to the InputMask form above through the virtual call in ApplyNamedMask.
void SigmaMask::OverlayMask(char const** mask_descriptor, char const** value_descriptor) {
  FitsInputImage::OverlayMask(mask_descriptor, value_descriptor);
}

void SigmaMask::OverlayMask(char const** mask_descriptor, char const** value_descriptor,
                            char const** count_descriptor) {
  FitsInputImage::OverlayMask(mask_descriptor, value_descriptor, count_descriptor);
}

// The forwarders also keep the descriptor forms callable on a SigmaMask, since its own OverlayMask
// hides the base overloads of that name.
void SigmaMask::OverlayMask(char const** list_descriptor, char const** value_descriptor,
                            char const** count_descriptor, int line) {
  FitsInputImage::OverlayMask(list_descriptor, value_descriptor, count_descriptor, line);
}

void SigmaMask::OverlayImage(FitsInputImage& data_image) {
  if (!haveData() || fdata == nullptr) {
    Stat.PrintErrorMessage(this, "memory has not been allocated for sigma mask",
                           static_cast<int>(fn::SIGMAMASK_OVERLAY | msg::DATA_NOT_ALLOCATED));
    return;
  }
  if (!data_image.haveData()) {
    Stat.PrintErrorMessage(&data_image, "memory has not been allocated for image", kNoPixels);
    return;
  }
  // Only float and double pixels can hold NaN, so an integer image is refused instead of being
  // taken as free of blanks.
  if (data_image.fdata == nullptr && data_image.ddata == nullptr) {
    Stat.PrintErrorMessage(this, "unknown data type overlaying image",
                           static_cast<int>(fn::SIGMAMASK_OVERLAY | msg::UNKNOWN_DATA_TYPE));
    return;
  }
  if (data_image.getX() != nx || data_image.getY() != ny) {
    Stat.PrintErrorMessage(this, "data image and sigma image are of different sizes",
                           static_cast<int>(fn::SIGMAMASK_OVERLAY | msg::SIZE_MISMATCH));
    return;
  }
  const int n = nx * ny;
  for (int i = 0; i < n; ++i) {
    const bool blank =
        data_image.fdata != nullptr ? iznanf(data_image.fdata[i]) : iznand(data_image.ddata[i]);
    // Pixels with data are not touched, so -1 marks from earlier overlays remain.
    if (blank) fdata[i] = -1.0f;
  }
}

}  // namespace pixcore
