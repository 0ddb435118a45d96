// The bad-source masks: one byte mask per frame of the image list, marking
// the fitting areas of the sources for which that frame was rejected as an
// outlier. Masks exist only when BadMask_List is given, and a frame gets
// one only at its first mark, so unmarked frames get no file.
#pragma once

#include <vector>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace starfit {

class CharImage : public pixcore::object {
 public:
  // Reads the BadMask_List cell; when given, one empty mask per line of
  // `image_list`.
  CharImage(char const** descriptor, pixcore::File& image_list);

  bool exists() const { return have_list_; }
  // Marks in frame `frame` (0-based, nx x ny pixels) the W x H area around
  // the pixel that holds (x, y), only inside the frame.
  void MarkArea(int frame, int nx, int ny, double x, double y, int width, int height);
  // The mask of a frame (nx * ny bytes, row-major), or null when unmarked.
  const unsigned char* mask(int frame) const;
  // Writes every marked frame's mask under its line of the BadMask_List
  // file; the argument is not used.
  void Write(pixcore::File& image_list);

 private:
  pixcore::ListElement<char[1025]> list_name_;
  bool have_list_ = false;
  std::vector<std::vector<unsigned char>> masks_;
  std::vector<int> widths_;
  std::vector<int> heights_;
};

}  // namespace starfit
