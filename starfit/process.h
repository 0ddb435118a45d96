// The run parameters of starfit: the input type, the mode, the search
// parameters and the signal-to-noise inputs, read once into the run state
// (starfit/run_state.h) and echoed after the fitting.
#pragma once

#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace starfit {

inline constexpr char kTileMap[] = "tile_map";
inline constexpr char kTileLink[] = "tile_link";
inline constexpr char kImageList[] = "image_list";
inline constexpr char kPsfMode[] = "psf_mode";
inline constexpr char kPrfMode[] = "prf_mode";

// Errors against a Process end the run: it has no file name and the
// default essential level.
class Process : public pixcore::object {
 public:
  pixcore::StringCell input_type;
  pixcore::StringCell mode;
  pixcore::ListElement<double> dither_pixel_fraction;
  pixcore::ListElement<double> deblend_dither_pixel_fraction;
  pixcore::ListElement<double> dither_flux_fraction;
  pixcore::ListElement<double> simplex_new_ftol;
  pixcore::ListElement<double> minimize_ftol;
  pixcore::ListElement<double> minimize_ftol_success;
  pixcore::ListElement<double> simplex_delta;
  pixcore::ListElement<int> max_n_iteration;
  pixcore::ListElement<int> max_n_success_iteration;
  pixcore::ListElement<int> user_input;
  pixcore::ListElement<double> angular_distance;
  pixcore::ListElement<int> use_photerr_for_snr;
  pixcore::ListElement<double> gain_for_snr;
  pixcore::ListElement<double> readnoise_for_snr;
  pixcore::ListElement<double> avg_bkg_for_snr;

  // The seventeen descriptors in this order. Reads user mode at once: the
  // bare option "-ui" sets it, else User_Input from the namelist and the
  // command line, when given, becomes USER_INPUT.
  Process(char const** input_type_d, char const** mode_d, char const** dither_pixel_d,
          char const** deblend_dither_d, char const** dither_flux_d, char const** new_ftol_d,
          char const** minimize_ftol_d, char const** minimize_ftol_success_d,
          char const** simplex_delta_d, char const** max_iteration_d,
          char const** max_success_iteration_d, char const** user_input_d,
          char const** angular_distance_d, char const** use_photerr_d, char const** gain_snr_d,
          char const** readnoise_snr_d, char const** avg_bkg_snr_d);

  // Reads and checks every other run parameter into the run state.
  void Parse() override;
  // The echo: Mode, Angular_Distance (user mode), InputType, the search
  // parameters, Use_Photerr_for_SNR, Gain_for_SNR (models 2 and 3),
  // Readnoise_for_SNR and Avg_Bkg_for_SNR (model 3). User_Input never.
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

 private:
  void CheckUserMode();
  void ParseInputType();
  void ParseMode();
  void ParseSearchParameters();
  void ParseSnrParameters();
};

// starfit's Process, built from the seventeen descriptors of its run
// parameters.
Process MakeProcess();

}  // namespace starfit
