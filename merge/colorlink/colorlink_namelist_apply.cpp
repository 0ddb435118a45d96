// check_alt_values: the namelist's values into the run settings.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "merge/colorlink/colorlink_namelist.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

// Overwrites only the settings whose value was given. The pseudo scale factors may be zero or
// negative, so they are tested against -999.0, just above the unset mark -999.9f; the windows,
// chi-square limits and LR_Scale_Fact must be positive, which rules out the mark as well.
void apply_limits(const ColorlinkNamelist& nl) {
  if (nl.pseudo_pos_sf > -999.0f) pseudo_pos_sclfct = nl.pseudo_pos_sf;
  if (nl.pseudo_phot_sf > -999.0f) pseudo_phot_sclfct = nl.pseudo_phot_sf;
  if (nl.x_window > 0.0f) x_y_window[0] = nl.x_window;
  if (nl.y_window > 0.0f) x_y_window[1] = nl.y_window;
  if (nl.chi_sq_max > 0.0f) {
    threshold[0] = nl.chi_sq_max;
    looser_threshold[0] = 1.5f * nl.chi_sq_max;
  }
  if (nl.pseudo_chi_sq_max > 0.0f) {
    threshold[1] = nl.pseudo_chi_sq_max;
    looser_threshold[1] = 1.5f * nl.pseudo_chi_sq_max;
  }
  // Comes after both thresholds so that it replaces the factor 1.5: Chi_Sq_Max 20 gives a looser
  // limit of 30, and LR_Scale_Fact 2 then makes it 40. Without Chi_Sq_Max the factor works on the
  // threshold already in force.
  if (nl.lr_scale_fact > 0.0f) {
    looser_threshold[0] = nl.lr_scale_fact * threshold[0];
    looser_threshold[1] = nl.lr_scale_fact * threshold[1];
  }
  if (nl.chisq_denom_min != kNlUnsetDouble) chisqd_denom_min = nl.chisq_denom_min;
  if (nl.epsilon != kNlUnsetDouble) epsilon = nl.epsilon;
  if (nl.sig_min != kNlUnsetDouble) {
    sig_min = nl.sig_min;
    // var_min has to follow sig_min as its square.
    var_min = nl.sig_min * nl.sig_min;
  }
  if (nl.warning_max != kNlUnsetInt) max_warning_count = nl.warning_max;
}

void apply_orlix_settings(const ColorlinkNamelist& nl) {
  for (int k = 0; k < kColorlinkMaxBands; ++k)
    if (nl.snr_threshold[k] > -999.0f) snr_threshold[k] = nl.snr_threshold[k];
  // Entry 7 is held at or below the lowest of the seven entries before it; this step can lower it
  // but not raise it.
  snr_threshold[7] =
      std::min(snr_threshold[7], *std::min_element(snr_threshold, snr_threshold + 7));
  int last_bin = 0;
  for (int k = 0; k < 9; ++k) {
    if (nl.snr_bin[k] > -999.0f) {
      snr_bin[k] = nl.snr_bin[k];
      last_bin = k + 1;
    }
  }
  // Entry 9 holds the number of the highest bin given, not how many were given: bins 1 and 3 give
  // 3, and bin 2 keeps its earlier value.
  if (last_bin > 0) snr_bin[9] = static_cast<float>(last_bin);
  if (nl.int_blank != kColorlinkNone) std::strcpy(int_blank, nl.int_blank.c_str());
  if (nl.real_blank != kColorlinkNone) std::strcpy(real_blank, nl.real_blank.c_str());
  if (nl.status_check_flag >= 0) status_check_flag = nl.status_check_flag;
  if (nl.status_threshold >= 0) status_threshold = nl.status_threshold;
}

// Project 2: each ORLIX-only setting given is ignored with a warning
// (SNR_Threshold and SNR_Bin once each).
int refuse_orlix_settings(const ColorlinkNamelist& nl) {
  const auto given = [](const float* v, int n) {
    return std::any_of(v, v + n, [](float x) { return x > -999.0f; });
  };
  // Same order as the names in `what`, since one index k serves both arrays.
  const bool refused[] = {given(nl.snr_threshold, kColorlinkMaxBands),
                          given(nl.snr_bin, 9),
                          nl.int_blank != kColorlinkNone,
                          nl.real_blank != kColorlinkNone,
                          nl.status_check_flag >= 0,
                          nl.status_threshold >= 0};
  const char* const what[] = {"SNR_Threshold", "SNR_Bin",           "Int_Blank",
                              "Real_Blank",    "Status_Check_Flag", "Status_Threshold"};
  int result = 1;
  for (int k = 0; k < 6; ++k) {
    if (!refused[k]) continue;
    std::printf(
        "\n* * * W A R N I N G:  Unexpected namelist entry - %s value\n                      "
        "given for project other than ORLIX (ignored).\n",
        what[k]);
    result = -1;
  }
  return result;
}

}  // namespace

int check_alt_values(const ColorlinkNamelist& nl) {
  apply_limits(nl);
  // Project 2 still gets the limits applied above; only the ORLIX settings are held back.
  if (project == 2) return refuse_orlix_settings(nl);
  apply_orlix_settings(nl);
  return 1;
}
