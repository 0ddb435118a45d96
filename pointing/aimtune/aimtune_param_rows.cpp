/*
 * Builds the constant table that ties each namelist key and command-line option to one field of
 * the parameter or file-name record, with a default, range check and echo line where the row has
 * one. Small constexpr builders give the shapes of row, and the array made from them serves two
 * uses: callers take the whole table to set defaults or match a namelist key, and an option
 * argument is matched against the same rows by its leading letters. A row only says where its
 * field is; the caller supplies the records to write into.
 */
#include "pointing/aimtune/aimtune_param_rows.h"

namespace {

using P = AimtuneParams;
using F = AimtuneFiles;

constexpr ModuleParam number(const char* key, const char* option, ParamField field, double initial,
                             const char* echo) {
  return ModuleParam::value(key, option, field).initially(initial).echo(echo);
}

// An int: a namelist value is read as a real and truncated.
constexpr ModuleParam count(const char* key, const char* option, ParamField field, int initial,
                            const char* echo) {
  // Truncation drops the fraction: 2.9 in the namelist becomes 2, and 0.9 for a flag becomes 0.
  // The echo text of these rows takes %d where that of number() takes %f.
  return ModuleParam::truncated(key, option, field).initially(initial).echo(echo);
}

// No default and no echo line: a name keeps what the AimtuneFiles record starts with, which is why
// aimtune_init_constants resets that record before it applies the rows.
constexpr ModuleParam text(const char* key, const char* option, ParamField field) {
  return ModuleParam::value(key, option, field);
}

// aimtune_option_row takes the first row that fits, so outside the families f, o and s a second
// letter may stand in one row only; a second row for -m would not be reached. The option -n has no
// row because find_namelist_name looks for it itself.
constexpr ModuleParam kRows[] = {
    number("Max_Search_Radius", "-sr", module_field<&P::max_search_radius>, 5.0,
           "Input Search Radius (arcsec) = %f\n")
        .range(0, 3600, "Input Search Radius is not within 0-3600 arcsec (-sr <value>)."),
    number("Max_Flux_Diff", "-sd", module_field<&P::max_flux_diff>, 5.0,
           "Input Max Flux Difference for frame-to-frame matching (percent) = %f\n")
        .range(0, 100, "Input Max Flux Difference is not within 0-100 percent (-sd <value>)."),
    number("Max_Flux_Diff_Absolutes", "-sa", module_field<&P::max_flux_diff_absolutes>, 100.0,
           "Input Max Flux Difference for frame-to-absolute matching (percent) = %f\n")
        .range(0, 100, "Input Max Flux Difference is not within 0-100 percent (-sa <value>)."),
    number("Abs_Flux_Scale_Factor", "-sb", module_field<&P::abs_flux_scale_factor>, 1.0,
           "Input absolute flux scale factor for consistency with extracted fluxes = %f\n")
        .above(0, "Input absolute flux scale factor is not > 0 (-sb <value>)."),
    number("Flux_Threshold", "-st", module_field<&P::flux_threshold>, 0.0,
           "Input Flux Threshold for source matching = %f\n")
        .at_least(0, "Input Flux Threshold is < 0, not allowed!  (-st <value>)."),
    number("Apriori_Syst_Unc", "-u", module_field<&P::apriori_syst_unc>, 0.0,
           "Input a-priori systematic pointing uncertainty (arcsec) = %f\n")
        .at_least(0, "Input systematic pointing uncertainty is < 0, not allowed!  (-u <value>)."),
    number("Min_Tolerable_Apriori_Uncert", "-w", module_field<&P::min_tolerable_apriori_uncert>,
           0.0, "Input minimum tolerable random pointing uncertainty (arcsec) = %f\n")
        .at_least(0,
                  "Input minimum tolerable random pointing uncertainty is < 0, not allowed!  "
                  "(-w <value>)."),
    count("Max_Num_Sources_Per_Image", "-m", module_field<&P::max_num_sources_per_image>, 100,
          "Max. number of sources to use from each image = %d\n")
        .above(0, "Max. number of sources to use from each image must be > 0!  (-m <value>)."),
    count("Min_Source_Matches_Per_Pair", "-g", module_field<&P::min_source_matches_per_pair>, 2,
          "Min. number of sources required for matching between image pairs = %d\n")
        .above(0,
               "Min. number of sources required for matching between image pairs must be > 0!  "
               "(-g <value>)."),
    count("Read_xy_Extractions", "-t", module_field<&P::read_xy_extractions>, 1,
          "Read_xy_Extractions flag (0=no,1=yes) = %d\n")
        .range(0, 1, "Read_xy_Extractions flag must be either 0 (no) or 1 (yes) (-t <value>)."),
    count("Use_Apriori_Unc", "-b", module_field<&P::use_apriori_unc>, 1,
          "Use_Apriori_Unc flag (0=no,1=yes) = %d\n")
        .range(0, 1, "Use_Apriori_Unc flag must be either 0 (no) or 1 (yes) (-b <value>)."),
    count("Use_Only_Absolutes", "-c", module_field<&P::use_only_absolutes>, 0,
          "Use_Only_Absolutes flag (0=no,1=yes) = %d\n")
        .range(0, 1, "Use_Only_Absolutes flag must be either 0 (no) or 1 (yes) (-c <value>)."),
    count("Only_Refine_XY_Translations", "-e", module_field<&P::only_refine_xy_translations>, 0,
          "Only_Refine_XY_Translations flag (0=no,1=yes) = %d\n")
        .range(0, 1,
               "Only_Refine_XY_Translations flag must be either 0 (no) or 1 (yes) "
               "(-e <value>)."),
    text("FITS_Image_Reference_Filename", "-fr", module_field<&F::reference_image>),
    text("FITS_Image_List_Filename", "-f1", module_field<&F::image_list>),
    text("Source_Table_List_Filename", "-f2", module_field<&F::table_list>),
    text("Fiducial_Frame_Table", "-f3", module_field<&F::grf_table>),
    text("Absolute_RA_DECs", "-f4", module_field<&F::absolute_list>),
    text("Data_Out_Filename", "-o", module_field<&F::refined_table>).output_name(),
    text("Tangentshifts_Out_Filename", "-ot", module_field<&F::tangent_table>).output_name(),
    text("Log_Filename", "-l", module_field<&F::log>),
    text("Ancillary_File_Path", "-a", module_field<&F::ancillary>)
        .marks(module_field<&F::ancillary_given>),
};

constexpr ModuleParams kTable = make_param_table(kRows);

// Options whose third character selects within a family.
bool in_family(char letter) { return letter == 'f' || letter == 'o' || letter == 's'; }

}  // namespace

ModuleParams aimtune_param_rows() { return kTable; }

bool aimtune_absolute_only(const ModuleParam& row) {
  // Compares the field the row locates, not its key or option text, so the test still holds when
  // those are reworded.
  return row.field.locate == module_field<&P::use_only_absolutes>.locate;
}

// Only the leading letters count: -max selects the same row as -m, while -sr and -sd are told
// apart by r and d. A bare "-", an unknown letter or a value such as -1.5 gives null. The argument
// itself must not be null.
const ModuleParam* aimtune_option_row(const char* argument) {
  if (argument[0] != '-' || argument[1] == '\0') return nullptr;
  for (const ModuleParam& row : kRows) {
    if (row.option[1] != argument[1]) continue;
    // In the row for -o the third character is the terminating null, so a bare -o matches it, -ot
    // goes on to the next row and -ox finds none.
    if (!in_family(argument[1]) || row.option[2] == argument[2]) return &row;
  }
  return nullptr;
}
