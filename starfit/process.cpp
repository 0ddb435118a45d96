/*
 * Reads starfit's run parameters from their descriptors, checks them and copies them into the
 * run-state globals that the later steps use. The order is fixed: construction settles user mode,
 * Parse settles the rest, and the echo then lists the cells. Most numeric parameters share one
 * pattern, in which a given value overwrites the global and a missing one is filled into the cell
 * from it. Input type and mode have no global and live in their cells alone.
 */
#include "starfit/process.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

using pixcore::ListElement;

namespace {

// A given value replaces the run-state value; otherwise the cell takes the
// run-state value (the compiled default), so that the echo shows it.
template <class T>
void take_or_default(pixcore::object* owner, ListElement<T>& cell, T* target) {
  // The target supplies the default as well as receiving the value, so it must still hold its
  // default here. With NMAX at 50000 and nothing given, the cell becomes 50000; with 200 given,
  // NMAX becomes 200.
  cell.Parse(owner);
  if (cell.have_value) {
    *target = cell.value;
  } else {
    cell.set_value(*target);
  }
}

bool is_one_of(const pixcore::StringCell& cell, std::initializer_list<const char*> choices) {
  for (const char* choice : choices) {
    if (cell.equal(choice)) return true;
  }
  return false;
}

}  // namespace

Process::Process(char const** input_type_d, char const** mode_d, char const** dither_pixel_d,
                 char const** deblend_dither_d, char const** dither_flux_d,
                 char const** new_ftol_d, char const** minimize_ftol_d,
                 char const** minimize_ftol_success_d, char const** simplex_delta_d,
                 char const** max_iteration_d, char const** max_success_iteration_d,
                 char const** user_input_d, char const** angular_distance_d,
                 char const** use_photerr_d, char const** gain_snr_d,
                 char const** readnoise_snr_d, char const** avg_bkg_snr_d)
    : object(),
      input_type(input_type_d),
      mode(mode_d),
      dither_pixel_fraction(dither_pixel_d),
      deblend_dither_pixel_fraction(deblend_dither_d),
      dither_flux_fraction(dither_flux_d),
      simplex_new_ftol(new_ftol_d),
      minimize_ftol(minimize_ftol_d),
      minimize_ftol_success(minimize_ftol_success_d),
      simplex_delta(simplex_delta_d),
      max_n_iteration(max_iteration_d),
      max_n_success_iteration(max_success_iteration_d),
      user_input(user_input_d),
      angular_distance(angular_distance_d),
      use_photerr_for_snr(use_photerr_d),
      gain_for_snr(gain_snr_d),
      readnoise_for_snr(readnoise_snr_d),
      avg_bkg_for_snr(avg_bkg_snr_d) {
  int bare = 0;
  char option[pixcore::kOptionSize];
  pixcore::implementation::copy_text(option, sizeof option, user_input.option);
  CheckCommandLineOption(&bare, option);
  // The bare option wins: User_Input is then not parsed, so a value given for it has no effect.
  // With neither given, USER_INPUT keeps what it held, 0 in a fresh run.
  if (bare) {
    USER_INPUT = 1;
    return;
  }
  user_input.Parse(this);
  if (user_input.have_value) USER_INPUT = user_input.value;
}

void Process::Parse() {
  // The constructor stores the value unchecked, so the sign is tested here. Any positive number
  // means user mode, since the tests below only compare with 0.
  if (USER_INPUT < 0) {
    Stat.PrintErrorMessage(this, "User_Input should not be negative", code::kValueOutOfRange);
  }
  // The input type must be read first, because CheckUserMode compares its cell with the tile map
  // choice.
  ParseInputType();
  CheckUserMode();
  ParseMode();
  ParseSearchParameters();
  angular_distance.Parse(this);  // no default: the instrument's may apply later
  if (angular_distance.have_value) ANGULAR_DIST = angular_distance.value;
  ParseSnrParameters();
}

void Process::ParseInputType() {
  input_type.Parse(this);
  if (!input_type.have_value) {
    Stat.PrintErrorMessage(this, "input type is not given", code::kValueMissing);
    return;
  }
  if (!is_one_of(input_type, {kTileMap, kTileLink, kImageList})) {
    Stat.PrintErrorMessage(this, "input type unknown", input_type.value, code::kUnknownChoice);
    return;
  }
  Stat.PrintMessage("input  type", input_type.value);
}

// The user-list group reader loads frames only from a detection map or the
// whole image list, so with a tile map every group would be fitted on no
// frame at all.
void Process::CheckUserMode() {
  if (USER_INPUT != 0 && input_type.equal(kTileMap)) {
    Stat.PrintErrorMessage(this, "user mode needs input type tile_link or image_list",
                           code::kUnknownChoice);
  }
}

void Process::ParseMode() {
  mode.Parse(this);
  if (!mode.have_value) {
    Stat.PrintMessage("mode is not given, using the default", kPrfMode);
    // Mode has no run-state variable, so the default has to go into the cell itself for the echo
    // to show it.
    mode.set_value(kPrfMode);
    return;
  }
  if (!is_one_of(mode, {kPsfMode, kPrfMode})) {
    Stat.PrintErrorMessage(this, "unknown mode ", mode.value, code::kUnknownChoice);
    return;
  }
  Stat.PrintMessage("mode is", mode.value);
}

void Process::ParseSearchParameters() {
  take_or_default(this, dither_pixel_fraction, &DITHER_PIXEL_FRACTION);
  take_or_default(this, deblend_dither_pixel_fraction, &DEBLEND_DITHER_PIXEL_FRACTION);
  take_or_default(this, dither_flux_fraction, &DITHER_FLUX_FRACTION);
  // Both ends of the range are accepted. A given 1.2 is not an error: the run goes on with 0.8
  // while the echo still shows 1.2.
  if (DITHER_FLUX_FRACTION > 1.0 || DITHER_FLUX_FRACTION < 0.0) {
    std::printf("WARNING: DITHER_FLUX_FRACTION should be within the range [0,1]\n");
    // The message spells out 0.8, so it must change together with kDefaultDitherFluxFraction.
    std::printf("setting DITHER_FLUX_FRACTION to the default of 0.8\n");
    DITHER_FLUX_FRACTION = kDefaultDitherFluxFraction;  // the cell keeps the value given
  }
  take_or_default(this, simplex_new_ftol, &SIMPLEX_NEW_FTOL);
  take_or_default(this, minimize_ftol, &MINIMIZE_FTOL);
  take_or_default(this, minimize_ftol_success, &MINIMIZE_FTOL_SUCCESS);
  take_or_default(this, simplex_delta, &SIMPLEX_DELTA);
  take_or_default(this, max_n_iteration, &NMAX);
  take_or_default(this, max_n_success_iteration, &NMAX_SUCCESS);
}

void Process::ParseSnrParameters() {
  take_or_default(this, use_photerr_for_snr, &USE_PHOTERR_FOR_SNR);
  // Checked here rather than at the estimate after the whole loop, so that
  // a model that does not exist cannot cost a run.
  if (USE_PHOTERR_FOR_SNR < 0 || USE_PHOTERR_FOR_SNR > 3) {
    Stat.PrintErrorMessage(this, "Use_Photerr_for_SNR should be 0, 1, 2 or 3",
                           code::kValueOutOfRange);
    return;
  }
  const bool needs_gain = USE_PHOTERR_FOR_SNR == 2 || USE_PHOTERR_FOR_SNR == 3;
  // Parsed ahead of take_or_default, which would put the default gain into the cell before its
  // absence could be reported for models 2 and 3.
  gain_for_snr.Parse(this);
  if (needs_gain && !gain_for_snr.have_value) {
    Stat.PrintErrorMessage(this, "Gain_for_SNR required for Use_Photerr_for_SNR = 2 or 3",
                           code::kValueMissing);
    return;
  }
  // Models 0 and 1 may arrive without a gain and then take the run-state default; the cell is
  // parsed a second time here.
  take_or_default(this, gain_for_snr, &GAIN_FOR_SNR);
  take_or_default(this, readnoise_for_snr, &READN_FOR_SNR);
  take_or_default(this, avg_bkg_for_snr, &AVGBKG_FOR_SNR);
}

// Lists the cells and not the globals, so it belongs after Parse, which fills in the defaults. A
// null list is ignored.
void Process::AddParameterToOutputList(pixcore::OutputList* list) {
  if (list == nullptr) return;
  list->Add(&mode, pixcore::kTypeString);
  if (USER_INPUT != 0) list->Add(&angular_distance, pixcore::kTypeDouble);
  list->Add(&input_type, pixcore::kTypeString);
  for (ListElement<double>* cell :
       {&dither_pixel_fraction, &deblend_dither_pixel_fraction, &dither_flux_fraction,
        &simplex_new_ftol, &minimize_ftol, &minimize_ftol_success, &simplex_delta}) {
    list->Add(cell, pixcore::kTypeDouble);
  }
  list->Add(&max_n_iteration, pixcore::kTypeInt);
  list->Add(&max_n_success_iteration, pixcore::kTypeInt);
  list->Add(&use_photerr_for_snr, pixcore::kTypeInt);
  // Same condition as needs_gain in ParseSnrParameters; keep the two in step, so that the echo
  // shows the gain for just the models that require it.
  if (USE_PHOTERR_FOR_SNR == 2 || USE_PHOTERR_FOR_SNR == 3) {
    list->Add(&gain_for_snr, pixcore::kTypeDouble);
  }
  if (USE_PHOTERR_FOR_SNR == 3) {
    list->Add(&readnoise_for_snr, pixcore::kTypeDouble);
    list->Add(&avg_bkg_for_snr, pixcore::kTypeDouble);
  }
}

void Process::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

Process MakeProcess() {
  // All the arguments have the same type, so the compiler cannot catch two that are swapped; their
  // order must match the constructor's. The call also has a side effect, since construction may
  // already set USER_INPUT.
  return Process(InputTypeLabel, ModeLabel, DitherPixelFractionLabel,
                 DeblendDitherPixelFractionLabel, DitherFluxFractionLabel, SimplexNewFtolLabel,
                 MinimizeFtolLabel, MinimizeFtolSuccessLabel, SimplexDeltaLabel,
                 MaxNIterationLabel, MaxNSuccessIterationLabel, UserInputLabel,
                 AngularDistanceLabel, UsePhoterrLabel, GainForSnrLabel, ReadnoiseForSnrLabel,
                 AvgBkgForSnrLabel);
}

}  // namespace starfit
