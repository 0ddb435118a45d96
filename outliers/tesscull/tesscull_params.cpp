// tesscull's namelist and argument steps over its parameter rows
// (tesscull_description.cpp), tesscull's own checks and its verbose echo.
#include <cstdio>
#include <cstring>

#include "outliers/tesscull/tesscull.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

bool coadd_files_missing(const TesscullParams* p, const TesscullFiles* f) {
  // One missing name is enough: with a co-addition mode on and TILE_IMG given but TILE_TBL empty,
  // the arguments are refused. Without such a mode neither file is needed.
  const bool files_missing = f->tile_img[0] == '\0' || f->tile_tbl[0] == '\0';
  return (p->median_coadd > 0 || p->abs_min_coadd > 0) && files_missing;
}

void bump_box_sizes(TesscullParams* p) {
  // Outside box mode the sizes are not used, so an even one passes without a warning.
  if (p->box_outlier == 0) return;
  // An odd size has a middle pixel with equally many on either side: 4 becomes 5, two on each
  // side, while 3 stays 3.
  if (p->box_x % 2 == 0) {
    std::printf("Warning: Box_X must be an odd integer. Bumping by 1\n");
    ++p->box_x;
  }
  if (p->box_y % 2 == 0) {
    std::printf("Warning: Box_Y must be an odd integer. Bumping by 1\n");
    ++p->box_y;
  }
}

// Shared by both co-addition branches of echo, as either mode needs the two files.
void echo_tile_files(const TesscullFiles* f) {
  std::printf("tesscull_parse_args: Tile Output Table File = \t%s\n", f->tile_tbl);
  std::printf("tesscull_parse_args: Tile_Img Output File = \t%s\n", f->tile_img);
}

// The verbose echo, in tesscull's order (some lines depend on the mode).
void echo(const TesscullParams* p, const TesscullFiles* f, const ModuleStatus* s) {
  const char* w = "tesscull_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", w, f->namelist);
  std::printf("%sOuput Image Prefix, length = \t%s %d\n", w, p->prefix,
              static_cast<int>(std::strlen(p->prefix)));
  std::printf("%sGRF Input Table File = \t%s\n", w, f->grf_in);
  std::printf("%sImage Geom Input Table File = \t%s\n", w, f->geom_in);
  std::printf("%sThreshold: Bottom = \t%g Top = %g\n", w, p->bottom_threshold, p->top_threshold);
  std::printf("%sMin Pix Num = \t%d \n", w, p->min_pix_num);
  std::printf("%sThresh Option: \t %d \n", w, p->thresh_option);
  std::printf("%sInput TileMax_X  = %f\n", w, static_cast<double>(p->tile_xsiz));
  std::printf("%sInput TileMax_Y  = %f\n", w, static_cast<double>(p->tile_ysiz));
  std::printf("%smed %d\n", w, p->median_coadd);
  if (p->median_coadd > 0) {
    std::printf("%sMedian Coadded output desired\n", w);
    echo_tile_files(f);
  }
  if (p->box_outlier != 0) {
    std::printf("%sBox_X: \t %d \n", w, p->box_x);
    std::printf("%sBox_Y: \t %d \n", w, p->box_y);
    std::printf("%sBox Median Bias: \t %d \n", w, p->box_median_bias);
  }
  if (p->abs_min_coadd > 0) {
    std::printf("%sMinimum absolute value  Coadded output desired\n", w);
    echo_tile_files(f);
  }
  if (f->unc_in[0] != '\0') std::printf("%sinput Unc File names List = \t%s\n", w, f->unc_in);
  if (f->out_list[0] != '\0') {
    std::printf("%sOutput File names List = \t%s\n", w, f->out_list);
    // The comparison is with the default of the PREFIX row, so the warning appears only for a
    // changed prefix. The two texts must be kept equal, or each run with a list would warn.
    if (std::strcmp(p->prefix, "outlier") != 0) {
      std::printf(
          "Warning: Prefix value will be disregarded. Output file names in the list "
          "will be used.\n");
    }
  }
  std::printf("%sInput TileMax_Y  = %f\n", w, static_cast<double>(p->tile_ysiz));
  std::printf("%sI_Verbose = \t\t\t%d\n", w, s->verbose);
}

}  // namespace

void tesscull_parse_namelist(int argc, char** argv, TesscullParams* params, TesscullFiles* files,
                             ModuleStatus* status) {
  // Both flags come from the scan in the init step, before the arguments are parsed. "-n x.nl
  // -box" reads the box section; "-bo" turns box mode on later but does not select that section,
  // and the null pointer names no other section.
  const bool box_section = params->box_section != 0 && params->namelist_flag != 0;
  module_read_namelist(tesscull_spec(), module_records(params, files, status), argc, argv, status,
                       box_section ? "&TESSBOXCULLIN" : nullptr);
}

void tesscull_parse_args(int argc, char** argv, TesscullParams* params, TesscullFiles* files,
                         ModuleStatus* status) {
  const ModuleSpec& spec = tesscull_spec();
  // Set by the callback below, and false if module_parse_args never gets as far as calling it.
  bool passed = false;
  auto complete = [&](const ModuleArgs& a) {
    // Either a namelist or both input tables must be named on the command line; "-f" without "-g"
    // is not enough.
    const bool named = a.seen("-n") || (a.seen("-f") && a.seen("-g"));
    passed = named && !coadd_files_missing(params, files);
    return passed;
  };
  // The rows carry no echo lines: tesscull's echo follows its own checks.
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  // The checks below need complete arguments; otherwise the status is left as module_parse_args
  // set it.
  if (!passed) return;
  // Each mode alone is allowed. This test needs the final values, since one mode may come from the
  // namelist and the other from the command line.
  if (params->median_coadd > 0 && params->abs_min_coadd > 0) {
    std::printf(
        "Error in command line arguments; only one kind of Coadd can be generated at "
        "one time\n");
    tesscull_usage();
    status->code = module_code(spec.args_function, spec.syntax_message);
    return;
  }
  // Any other scheme would judge no pixel at all, silently.
  if (params->thresh_option < 1 || params->thresh_option > 3) {
    std::printf("Error in command line arguments; THRESH_OPTION %d is not 1, 2 or 3\n",
                params->thresh_option);
    status->code = module_code(spec.args_function, spec.syntax_message);
    return;
  }
  // Runs before the echo so that the echo shows the sizes that will be used, and after the checks
  // so that refused arguments are not changed.
  bump_box_sizes(params);
  if (status->verbose) echo(params, files, status);
}
