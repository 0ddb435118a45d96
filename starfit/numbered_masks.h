// The numbered bit masks of the frames (N_Masks lists Mask_Filename_List_i
// with values Mask_Value_i): line k of list i names frame k's i-th mask.
// The lists are opened and indexed once for the run, so loading a frame
// reads one line of each list instead of rescanning every list.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/masks.h"

namespace starfit {

// A descriptor with a number appended to its three strings ("%s%d").
class NumberedDescriptor {
 public:
  NumberedDescriptor(char const** base, int number);
  NumberedDescriptor(const NumberedDescriptor&) = delete;
  NumberedDescriptor& operator=(const NumberedDescriptor&) = delete;
  char const** get() { return names_.data(); }

 private:
  std::array<std::string, 3> text_;
  std::array<char const*, 3> names_{};
};

class NumberedMasks {
 public:
  // N_Masks from `count_descriptor` (0 when not given), then each list
  // opened (required) with its value descriptor.
  NumberedMasks(char const** list_descriptor, char const** value_descriptor,
                char const** count_descriptor);
  NumberedMasks(const NumberedMasks&) = delete;
  NumberedMasks& operator=(const NumberedMasks&) = delete;

  int count() const { return static_cast<int>(lists_.size()); }
  // Marks with -1 the uncertainties of frame `line` (1-based) that its
  // masks reject; a mask of another size than the frame is an error.
  void Apply(pixcore::SigmaMask& sigma, int line);

 private:
  struct List {
    std::unique_ptr<NumberedDescriptor> value;
    std::unique_ptr<pixcore::File> file;
  };
  std::vector<List> lists_;
};

}  // namespace starfit
