#include "pointing/aimtune/aimtune_param_rows.h"

#include <cstring>

namespace {

AimtuneParamRow text_row(const char* key, const char* option, std::string AimtuneFiles::*text,
                         bool output_name = false) {
  AimtuneParamRow row{key, option};
  row.text = text;
  row.output_name = output_name;
  return row;
}

AimtuneParamRow real_row(const char* key, const char* option, double AimtuneParams::*field,
                         double initial, AimtuneRange range, double low, double high,
                         const char* message, const char* label, const char* label2 = nullptr) {
  AimtuneParamRow row{key, option};
  row.real = field;
  row.initial = initial;
  row.range = range;
  row.low = low;
  row.high = high;
  row.out_of_range = message;
  row.label = label;
  row.label2 = label2;
  return row;
}

AimtuneParamRow int_row(const char* key, const char* option, int AimtuneParams::*field,
                        int initial, AimtuneRange range, double low, double high,
                        const char* message, const char* label, bool absolute_only = false) {
  AimtuneParamRow row{key, option};
  row.integer = field;
  row.initial = initial;
  row.range = range;
  row.low = low;
  row.high = high;
  row.out_of_range = message;
  row.label = label;
  row.absolute_only = absolute_only;
  return row;
}

using R = AimtuneRange;
using P = AimtuneParams;
using F = AimtuneFiles;

const AimtuneParamRow kRows[] = {
    real_row("Max_Search_Radius", "-sr", &P::max_search_radius, 5.0, R::kClosed, 0, 3600,
             "Input Search Radius is not within 0-3600 arcsec (-sr <value>).",
             "Input Search Radius (arcsec)"),
    real_row("Max_Flux_Diff", "-sd", &P::max_flux_diff, 5.0, R::kClosed, 0, 100,
             "Input Max Flux Difference is not within 0-100 percent (-sd <value>).",
             "Input Max Flux Difference", "for frame-to-frame matching (percent)"),
    real_row("Max_Flux_Diff_Absolutes", "-sa", &P::max_flux_diff_absolutes, 100.0, R::kClosed, 0,
             100, "Input Max Flux Difference is not within 0-100 percent (-sa <value>).",
             "Input Max Flux Difference", "for frame-to-absolute matching (percent)"),
    real_row("Abs_Flux_Scale_Factor", "-sb", &P::abs_flux_scale_factor, 1.0, R::kAbove, 0, 0,
             "Input absolute flux scale factor is not > 0 (-sb <value>).",
             "Input absolute flux scale factor", "for consistency with extracted fluxes"),
    real_row("Flux_Threshold", "-st", &P::flux_threshold, 0.0, R::kAtLeast, 0, 0,
             "Input Flux Threshold is < 0, not allowed!  (-st <value>).",
             "Input Flux Threshold for source matching"),
    real_row("Apriori_Syst_Unc", "-u", &P::apriori_syst_unc, 0.0, R::kAtLeast, 0, 0,
             "Input systematic pointing uncertainty is < 0, not allowed!  (-u <value>).",
             "Input a-priori systematic pointing uncertainty (arcsec)"),
    real_row("Min_Tolerable_Apriori_Uncert", "-w", &P::min_tolerable_apriori_uncert, 0.0,
             R::kAtLeast, 0, 0,
             "Input minimum tolerable random pointing uncertainty is < 0, not allowed!  "
             "(-w <value>).",
             "Input minimum tolerable random pointing uncertainty (arcsec)"),
    int_row("Max_Num_Sources_Per_Image", "-m", &P::max_num_sources_per_image, 100, R::kAbove, 0,
            0, "Max. number of sources to use from each image must be > 0!  (-m <value>).",
            "Max. number of sources to use from each image"),
    int_row("Min_Source_Matches_Per_Pair", "-g", &P::min_source_matches_per_pair, 2, R::kAbove, 0,
            0,
            "Min. number of sources required for matching between image pairs must be > 0!  "
            "(-g <value>).",
            "Min. number of sources required for matching between image pairs"),
    int_row("Read_xy_Extractions", "-t", &P::read_xy_extractions, 1, R::kClosed, 0, 1,
            "Read_xy_Extractions flag must be either 0 (no) or 1 (yes) (-t <value>).",
            "Read_xy_Extractions flag (0=no,1=yes)"),
    int_row("Use_Apriori_Unc", "-b", &P::use_apriori_unc, 1, R::kClosed, 0, 1,
            "Use_Apriori_Unc flag must be either 0 (no) or 1 (yes) (-b <value>).",
            "Use_Apriori_Unc flag (0=no,1=yes)"),
    int_row("Use_Only_Absolutes", "-c", &P::use_only_absolutes, 0, R::kClosed, 0, 1,
            "Use_Only_Absolutes flag must be either 0 (no) or 1 (yes) (-c <value>).",
            "Use_Only_Absolutes flag (0=no,1=yes)", true),
    int_row("Only_Refine_XY_Translations", "-e", &P::only_refine_xy_translations, 0, R::kClosed,
            0, 1, "Only_Refine_XY_Translations flag must be either 0 (no) or 1 (yes) (-e <value>).",
            "Only_Refine_XY_Translations flag (0=no,1=yes)"),
    text_row("FITS_Image_Reference_Filename", "-fr", &F::reference_image),
    text_row("FITS_Image_List_Filename", "-f1", &F::image_list),
    text_row("Source_Table_List_Filename", "-f2", &F::table_list),
    text_row("Fiducial_Frame_Table", "-f3", &F::grf_table),
    text_row("Absolute_RA_DECs", "-f4", &F::absolute_list),
    text_row("Data_Out_Filename", "-o", &F::refined_table, true),
    text_row("Tangentshifts_Out_Filename", "-ot", &F::tangent_table, true),
    text_row("Log_Filename", "-l", &F::log),
    text_row("Ancillary_File_Path", "-a", &F::ancillary),
};

// Options whose third character selects within a family.
bool in_family(char letter) { return letter == 'f' || letter == 'o' || letter == 's'; }

}  // namespace

const AimtuneParamRow* aimtune_param_rows(std::size_t* count) {
  *count = sizeof kRows / sizeof kRows[0];
  return kRows;
}

const AimtuneParamRow* aimtune_option_row(const char* argument) {
  if (argument[0] != '-' || argument[1] == '\0') return nullptr;
  for (const auto& row : kRows) {
    if (row.option[1] != argument[1]) continue;
    if (!in_family(argument[1]) || row.option[2] == argument[2]) return &row;
  }
  return nullptr;
}
