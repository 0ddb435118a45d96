// tessdepth's tile writer: one coverage image per tile, its header from the
// tile's header source and the GRF, written beside its name and renamed
// when complete.
#include <cstdio>
#include <ctime>
#include <string>

#include "coadd/tessdepth/tessdepth.h"
#include "outliers/common/header_groups.h"
#include "outliers/common/mosaic_grf.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

// Writes one coverage tile as a FITS image. tessdepth_output opens the tile's source frame,
// creates the output, copies the header groups that copy_plan lists, lets write_geometry set the
// tile's own keywords, then writes the pixels and commits. The order matters: the geometry step
// replaces cards that the copy may have brought in, and the commit comes last so that a failure on
// the way leaves no tile under its final name.
constexpr int kMsgKeyword = 0x07;
constexpr int kMsgOpen = 0x11;

// Fixes the function part of the code to the output step. A failed header copy does not pass
// through here; it gets the status and the plan's own function number.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTdFnOutput, message);
  return false;
}

// Must hold the same values as the rules used when the frames were read, in the order function,
// zody_required, filter_table.
const PipelineExtrasRules& extras_rules() {
  static const PipelineExtrasRules rules{0x05, true, false};
  return rules;
}

// tesssum's groups, with tessdepth's product type and extras. The
// photometric group's ISOWAVE and ISOWDTH are never copied or written.
HeaderCopyPlan copy_plan(const TessdepthParams* p, const DepthStats& stats) {
  HeaderCopyPlan plan;
  plan.function = kTdFnHeaderCopy;
  plan.cd = p->cd;
  HeaderGroup standard = standard_group();
  standard.then = {string_card("PRODTYPE", "COVERAGE", "type of this data")};
  HeaderGroup time = time_group();
  HeaderGroup photometric = photometric_group();
  if (p->pipeline_extras) {
    // These assignments replace the whole card list, so the coverage cards have to be appended
    // after them or they would be lost with the extras on.
    time.then = pipeline_time_cards(p->extras);
    photometric.then = pipeline_photometric_cards(p->extras, extras_rules());
  }
  photometric.then.push_back(double_card("MINCOV", stats.min, "Minimum Covergae for this tile"));
  photometric.then.push_back(double_card("MAXCOV", stats.max, "Maximum Covergae for this tile"));
  photometric.then.push_back(double_card("MEDCOV", stats.median, "Median  Covergae for this tile"));
  const HeaderGroup regridded = header_group(
      {"INT_MTHD", "FINERES", "DRIZ_FAC", "GRID_RAT", "REFINED", "REST_RA", "REST_DEC"});
  // Copies the groups into the plan; a later change to the local groups would not reach it.
  plan.groups = {standard,    programme_group(), time,     pointing_group(),
                 photometric, data_flow_group(), regridded};
  return plan;
}

// The two COMMENT cards, the tile's geometry on the GRF, and the unit of a
// count (the copied BUNIT is the frames' science unit).
bool write_geometry(fitsfile* f, const TileSet& tiles, int k, const WorldCoor* grf) {
  // CFITSIO calls do nothing once the status is positive, so the first error is kept through the
  // whole chain and one test at the end is enough.
  int st = 0;
  char created[FLEN_COMMENT];
  std::snprintf(created, sizeof created, "TESSDEPTH Version %2.1f Module image created",
                kTessdepthVersion);
  fits_write_comment(f, created, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  // Updating replaces a card that is already there, such as the axis cards from fits_create_img,
  // where writing would add a second one. The value is passed by copy because CFITSIO takes its
  // address as a non-const pointer.
  auto update_int = [&](const char* key, int v, const char* comment) {
    fits_update_key(f, TINT, key, &v, comment, &st);
  };
  auto update_string = [&](const char* key, const char* v, const char* comment) {
    fits_update_key_str(f, key, v, comment, &st);
  };
  int offsets[2] = {tiles.x_offset[k], tiles.y_offset[k]};
  update_int("NAXIS1", tiles.width[k], " Axis Length");
  update_int("NAXIS2", tiles.height[k], " Axis Length");
  update_int("BITPIX", -32, "Bits per pixel- floating point");
  fits_write_key(f, TINT, "OFFSET_X", &offsets[0], "Offset relative to GRF", &st);
  fits_write_key(f, TINT, "OFFSET_Y", &offsets[1], "Offset relative to GRF", &st);
  mosaic_write_grf_wcs(f, grf, offsets[0], offsets[1], &st);
  update_string("BUNIT", "", "Number of  images ");
  return st == 0;
}

}  // namespace

// tile.header_source must not be null, and coverage must hold width times height values for
// tile.index; the compute loop skips tiles without a source before calling this.
bool tessdepth_output(const std::string& name, const TessdepthParams* params, ModuleStatus* status,
                      const WorldCoor* grf, const DepthTile& tile) {
  if (module_inherits_failure(status)) return false;
  skyweave::FitsFile source;
  int st = 0;
  if (skyweave::open_fits_input(source.out(), tile.header_source->name.c_str(), &st) != 0) {
    std::printf("error in opening %s_ status = %d\n", tile.header_source->name.c_str(), st);
    return fail(status, kMsgOpen);
  }
  skyweave::FitsOutput out;
  std::string error;
  // The x size comes first because FITS varies the first axis fastest, which matches the
  // row-by-row layout of coverage.
  long naxes[2] = {params->tiles.width[tile.index], params->tiles.height[tile.index]};
  if (!out.create(name, &error) || fits_create_img(out.get(), FLOAT_IMG, 2, naxes, &st) != 0) {
    // The error text can be empty, for example when fits_create_img is what failed; the tile name
    // is printed then.
    std::printf("Error in creating tile file %s\n", error.empty() ? name.c_str() : error.c_str());
    return fail(status, kMsgOpen);
  }
  if (!copy_header_groups(source.get(), out.get(), copy_plan(params, tile.stats), status)) {
    return false;
  }
  if (!write_geometry(out.get(), params->tiles, tile.index, grf)) return fail(status, kMsgKeyword);
  skyweave::write_fits_pixels(out.get(), TFLOAT, 1, static_cast<LONGLONG>(tile.coverage.size()),
                              tile.coverage.data(), &st);
  // The status is tested first, so a failed pixel write never reaches the commit.
  if (st != 0 || !out.commit(&error)) {
    std::printf("Error in writing tile file %s\n", error.empty() ? name.c_str() : error.c_str());
    return fail(status, kTdMsgWriteData);
  }
  if (status->verbose) std::printf("tessdepth_output: Results written to file(s).\n");
  return true;
}
