/*
 * Opens one list file for each number from 1 to a parsed count and later overlays on a frame's
 * uncertainties the masks that those lists name at its line. Each list's value descriptor is kept
 * beside the file because Apply builds a new InputMask from it on every call.
 */
#include "starfit/numbered_masks.h"

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"

namespace starfit {

using pixcore::object;

NumberedDescriptor::NumberedDescriptor(char const** base, int number) {
  for (int k = 0; k < 3; ++k) {
    text_[k] = std::string(base[k] != nullptr ? base[k] : "") + std::to_string(number);
    // The pointers refer to the buffers of text_, which therefore must not move or change
    // afterwards.
    names_[k] = text_[k].c_str();
  }
}

NumberedMasks::NumberedMasks(char const** list_descriptor, char const** value_descriptor,
                             char const** count_descriptor) {
  pixcore::ListElement<int> count(count_descriptor);
  count.Parse(nullptr);
  int n = 0;
  count.get_value(&n);
  for (int i = 1; i <= n; ++i) {
    NumberedDescriptor list_i(list_descriptor, i);
    List list;
    list.value = std::make_unique<NumberedDescriptor>(value_descriptor, i);
    list.file = std::make_unique<pixcore::File>(list_i.get(), pixcore::kRequiredSilent);
    list.file->Parse();
    list.file->Open("r");
    list.file->NumberLines();  // builds the line index once
    lists_.push_back(std::move(list));
  }
}

void NumberedMasks::Apply(pixcore::SigmaMask& sigma, int line) {
  for (List& list : lists_) {
    char name[pixcore::File::kMaxLineLength + 1] = "";
    list.file->ReadListLine(name, line);
    if (object::Stat.code != 0) return;
    pixcore::InputMask mask(name, list.value->get(), pixcore::kRequiredSilent);
    mask.Parse();
    // A mask that does not open is passed over and the next list still applies, whereas a size
    // mismatch stops the loop with the earlier masks already overlaid.
    if (mask.Open("r") != 0) continue;
    mask.ReadImage();
    mask.Close();
    if (!mask.SameSize(sigma)) {
      object::Stat.PrintErrorMessage(&mask, "input image and  a Mask are of different sizes",
                                     static_cast<int>(pixcore::fn::MASK_OVERLAY |
                                                      pixcore::msg::SIZE_MISMATCH));
      return;
    }
    sigma.OverlayMask(mask);
  }
}

}  // namespace starfit
