// The fitting engine's parameters: the fitting-area size, the allowed
// shifts, the number of sources, the chi-square thresholds, the edge margin
// and the random-seed and background switches, their checks and echo.
#include <string>

#include "pixcore/error_codes.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "starfit/descriptors.h"
#include "starfit/fitting.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// An error code joins the bits of the reporting function with those of the message.
inline constexpr int kAreaNotPositive = pixcore::fn::FIT_SETUP | pixcore::msg::NOT_POSITIVE;
inline constexpr int kOutOfRange = pixcore::fn::FIT_SETUP | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kDefaultMaxNumberPS = 2;
inline constexpr double kDefaultChiThreshold = 1.0;
inline constexpr int kLargestNEdge = 1000;

}  // namespace

// Binds the engine to the standard parameter labels; the other constructor lets a caller supply
// different descriptors for the same cells.
Fitting::Fitting()
    : Fitting(FittingAreaXLabel, FittingAreaYLabel, MaxNumberPSLabel, ChiThresholdLabel, NEdgeLabel,
              RandomFitLabel, BackgroundFitLabel, ChiOutlierThresholdLabel, MaxShiftXLabel,
              MaxShiftYLabel) {}

// Only the two switches are read during construction. The other cells are just tied to their
// descriptors here and hold no checked values until Parse runs.
Fitting::Fitting(char const** fit_x, char const** fit_y, char const** max_ps, char const** chi,
                 char const** n_edge, char const** random, char const** back, char const** chi_out,
                 char const** shift_x, char const** shift_y)
    : fitting_area_x(fit_x),
      fitting_area_y(fit_y),
      max_shift_x(shift_x),
      max_shift_y(shift_y),
      n_edge_cell(n_edge),
      max_number_ps(max_ps),
      chi_threshold(chi),
      chi_outlier_threshold(chi_out) {
  Random_Fit = ReadSwitch(random);
  Background_Fit = ReadSwitch(back);
}

// A bare option on the command line sets the switch; otherwise the
// namelist value, 0 when absent.
int Fitting::ReadSwitch(char const** descriptor) {
  // The cell is local, so the caller keeps just the returned number. When the bare option is
  // present the namelist is not consulted at all.
  pixcore::ListElement<int> cell(descriptor);
  int bare = 0;
  char option[pixcore::kOptionSize];
  pixcore::implementation::copy_text(option, sizeof option, cell.option);
  CheckCommandLineOption(&bare, option);
  if (bare) return 1;
  cell.Parse(this);
  return cell.have_value ? cell.value : 0;
}

// A missing size is reported as a message and sets the global to 0, while a zero or negative size
// is an error and leaves the global as it was.
void Fitting::ParseArea(pixcore::ListElement<int>& cell, const char* axis, int* global) {
  cell.Parse(this);
  const std::string what = std::string("fitting area ") + axis + "-size";
  if (!cell.have_value) {
    Stat.PrintMessage((what + " is not given").c_str());
    *global = 0;
    return;
  }
  if (cell.value <= 0) {
    Stat.PrintErrorMessage(this, (what + " should be positive").c_str(), kAreaNotPositive);
    return;
  }
  *global = cell.value;
}

// A shift that is not given defaults to the fitting-area size on the same axis: with FIT_X = 7,
// MAX_SHIFT_X becomes 7.0. The default is stored in the cell as well, so cell and global agree.
void Fitting::ParseShift(pixcore::ListElement<double>& cell, int area, double* global) {
  cell.Parse(this);
  if (!cell.have_value) cell.set_value(static_cast<double>(area));
  *global = cell.value;
}

// The area sizes must come before the shifts, which take FIT_X and FIT_Y as their defaults. With
// the order reversed, a missing shift would pick up whatever the globals held earlier.
void Fitting::Parse() {
  ParseArea(fitting_area_x, "x", &FIT_X);
  ParseArea(fitting_area_y, "y", &FIT_Y);
  ParseShift(max_shift_x, FIT_X, &MAX_SHIFT_X);
  ParseShift(max_shift_y, FIT_Y, &MAX_SHIFT_Y);
  ParseMaxNumberPS();
  ParseChiThresholds();
  ParseNEdge();
}

// The result stays in the cell, as no global is set. A missing value becomes 2; a given value must
// be at least 1.
void Fitting::ParseMaxNumberPS() {
  max_number_ps.Parse(this);
  if (!max_number_ps.have_value) {
    Stat.PrintMessage("maximum number os PS's is not given, using the default",
                      kDefaultMaxNumberPS);
    max_number_ps.set_value(kDefaultMaxNumberPS);
    return;
  }
  Stat.PrintMessage("maximum number of PS's", max_number_ps.value);
  if (max_number_ps.value <= 0) {
    Stat.PrintErrorMessage(this, "maximum number os PS's is out of range", kOutOfRange);
  }
}

// The fit threshold may be 0 but not negative, and an error there returns before the outlier
// threshold is parsed. The outlier threshold is optional and has no default: when absent, its
// global is left alone. A given value must be at least 1, and since the simplex tests the global
// for being above 0, any accepted value turns on the final chi-square with outliers.
void Fitting::ParseChiThresholds() {
  chi_threshold.Parse(this);
  if (!chi_threshold.have_value) {
    Stat.PrintMessage("a chi^2 threshold is not given, using the default", kDefaultChiThreshold);
    chi_threshold.set_value(kDefaultChiThreshold);
  } else {
    Stat.PrintMessage("a threshold for chi^2", chi_threshold.value);
    if (chi_threshold.value < 0) {
      Stat.PrintErrorMessage(this, "a chi^2 threshold is out of range", kOutOfRange);
      return;
    }
  }
  chi_outlier_threshold.Parse(this);
  if (!chi_outlier_threshold.have_value) return;
  Stat.PrintMessage("an outlier threshold for chi^2", chi_outlier_threshold.value);
  if (chi_outlier_threshold.value < 1) {
    Stat.PrintErrorMessage(this, "a chi^2 outlier threshold is out of range", kOutOfRange);
    return;
  }
  Chi_Outlier_Threshold = chi_outlier_threshold.value;
}

// A missing margin means 0. The upper limit is inclusive: 1000 is accepted, 1001 is an error and
// leaves N_EDGE unchanged.
void Fitting::ParseNEdge() {
  n_edge_cell.Parse(this);
  if (!n_edge_cell.have_value) {
    Stat.PrintMessage("N_Edge is not given , using the default", 0);
    n_edge_cell.set_value(0);
  } else {
    Stat.PrintMessage("the N_Edge is set at ", n_edge_cell.value);
    if (n_edge_cell.value > kLargestNEdge) {
      Stat.PrintErrorMessage(this, "N_Edge is way too big", kOutOfRange);
      return;
    }
  }
  N_EDGE = n_edge_cell.value;
}

// Defaults appear in the cells only after Parse has filled them in. The allowed shifts are listed
// only under USER_INPUT. The random and background switches are not listed, because their cells
// lived only inside ReadSwitch. A null list is ignored.
void Fitting::AddParameterToOutputList(pixcore::OutputList* list) {
  if (list == nullptr) return;
  list->Add(&fitting_area_x, pixcore::kTypeInt);
  list->Add(&fitting_area_y, pixcore::kTypeInt);
  if (USER_INPUT) {
    list->Add(&max_shift_x, pixcore::kTypeDouble);
    list->Add(&max_shift_y, pixcore::kTypeDouble);
  }
  list->Add(&max_number_ps, pixcore::kTypeInt);
  list->Add(&chi_threshold, pixcore::kTypeDouble);
  list->Add(&chi_outlier_threshold, pixcore::kTypeDouble);
  list->Add(&n_edge_cell, pixcore::kTypeInt);
}

// Sends the parameters to the output list shared through Stat.
void Fitting::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace starfit
