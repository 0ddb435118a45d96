// The allowed regions of one source: per frame slot, the box in which the
// source's frame position may move so that the PRF sampled around it still
// covers the whole fitting area, and the centre of the pixel that held the
// starting position. Shared by a source and its copies (reference-counted).
#pragma once

#include <vector>

namespace starfit {

class PRF_ARRAY;

class border {
 public:
  // Room for MAX_N_Images frame slots; reference count 1.
  border();

  // Slot i from the starting frame position (x, y) and the fitting area.
  void Initialize(int i, double x, double y, int fit_x, int fit_y, const PRF_ARRAY& prf);
  // 1 when (x, y) lies inside slot i's region; 0 after pulling it inside.
  int CheckWithin(double* x, double* y, int i) const;
  // Whether (x, y) lies within the shift box (sx x sy) around slot i's centre.
  bool CheckWithinMaxShift(double x, double y, double sx, double sy, int i) const;
  bool CheckWithinFittingArea(double x, double y, int fit_x, int fit_y, int i) const;

  int failed = 0;
  int references = 1;
  std::vector<double> xmin, xmax, ymin, ymax, cx, cy;
};

// The centre of the pixel that holds coordinate v: the truncation plus 0.5,
// less 1 for a negative v.
double pixel_centre(double v);
// The pixel that holds coordinate v: the truncation, less 1 when negative;
// beyond the int range (or NaN) the range's nearest end (NaN: the lowest).
int pixel_of(double v);

}  // namespace starfit
