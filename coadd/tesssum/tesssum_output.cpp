// tesssum's tile writer: one FITS file per product, its header from a
// source frame and the GRF, written beside its name and renamed when
// complete.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "coadd/tesssum/tesssum_tile.h"
#include "outliers/common/header_groups.h"
#include "outliers/common/mosaic_grf.h"
#include "outliers/common/tile_files.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_output.h"

namespace {

// Low half of the status code. fail() joins it to this step's function number, so 0x07 ends up as
// 0x1F0007.
constexpr int kMsgKeyword = 0x07;
constexpr int kMsgOpen = 0x11;
constexpr int kMsgLeftOver = 0x15;

// Which open file a product's header is copied from. kUncertainty falls back to the first frame
// when the job names no uncertainty source.
enum class Source { kFrame, kUncertainty };

// The fixed facts of one output file. `created` is used as a printf format with the version as its
// single argument, so a new row must hold exactly one floating-point conversion there.
struct ProductRow {
  CoaddProduct product;
  const char* suffix;
  const char* prodtype;
  const char* created;  // COMMENT line, version filled in
  Source source;
  bool scales;  // PXSCAL1, PXSCAL2 and PA
};

// Row order is the order of writing. A failure stops the loop in tesssum_output, so the rows above
// the failed one already have their finished files.
const ProductRow kProducts[] = {
    {CoaddProduct::kImage, "_Image", "IMAGE", "TESSSUM Module Version %2.1f image created",
     Source::kFrame, true},
    {CoaddProduct::kCoverage, "_Cov", "COVERAGE",
     "TESSSUM Module Version %2.1f Coverage image created", Source::kFrame, true},
    {CoaddProduct::kExpCoverage, "_Exp_Cov", "INTEG_TIME_COVERAGE",
     "TESSSUM Module Version %2.1f Coverage image created", Source::kFrame, true},
    {CoaddProduct::kUncertainty, "_Unc", "UNCERTAINTY",
     "TESSSUM Module Version %2.1f Uncertainty image created", Source::kUncertainty, true},
    {CoaddProduct::kStdUncertainty, "_Std_Unc", "STD_UNCERTAINTY",
     "TESSSUM Module Version %2.1f Uncertainty image created", Source::kUncertainty, false},
};

// Decides per run whether a product is made: exposure coverage needs time weighting, the
// uncertainty tile needs an output name (unc_tiles), and the standard uncertainty has its own
// switch.
bool written(const ProductRow& row, const TesssumParams* p, bool unc_tiles) {
  switch (row.product) {
    case CoaddProduct::kExpCoverage:
      return p->time_weight != 0;
    case CoaddProduct::kUncertainty:
      return unc_tiles;
    case CoaddProduct::kStdUncertainty:
      return p->std_unc != 0;
    // Image and coverage land here and are made in every run. A new product without a case of its
    // own would be too.
    default:
      return true;
  }
}

// Returns false so that a caller can set the code and leave in one statement.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTsFnOutput, message);
  return false;
}

// Lists the keyword groups to copy from the source frame and hangs the computed cards on them. It
// reads the coverage figures from the params, so tesssum_output must have stored them before.
HeaderCopyPlan copy_plan(const TesssumParams* p, const char* prodtype) {
  HeaderCopyPlan plan;
  plan.function = kTsFnHeaderCopy;
  plan.cd = p->cd;
  HeaderGroup standard = standard_group();
  standard.then = {string_card("PRODTYPE", prodtype, "type of this data")};
  HeaderGroup time = time_group();
  HeaderGroup photometric = photometric_group();
  // These assignments replace the whole card list. They have to stay ahead of the MINCOV, MAXCOV
  // and MEDCOV cards appended below, which would otherwise be lost in a pipeline run.
  if (p->pipeline_extras) {
    time.then = pipeline_time_cards(p->extras);
    photometric.then = pipeline_photometric_cards(p->extras, tesssum_extras_rules());
  }
  photometric.then.push_back(double_card("MINCOV", p->mincov, "Minimum Covergae for this tile"));
  photometric.then.push_back(double_card("MAXCOV", p->maxcov, "Maximum Covergae for this tile"));
  photometric.then.push_back(double_card("MEDCOV", p->medcov, "Median  Covergae for this tile"));
  const HeaderGroup regridded = header_group(
      {"INT_MTHD", "FINERES", "DRIZ_FAC", "GRID_RAT", "REFINED", "REST_RA", "REST_DEC"});
  plan.groups = {standard,    programme_group(), time,     pointing_group(),
                 photometric, data_flow_group(), regridded};
  return plan;
}

// The two COMMENT cards and the tile's geometry on the GRF.
bool write_geometry(fitsfile* f, const ProductRow& row, const TileSet& tiles, int k,
                    const WorldCoor* grf) {
  // One status runs through all the calls. CFITSIO routines return at once when it is already
  // positive, so the first error survives to the single check at the end.
  int st = 0;
  char created[FLEN_COMMENT];
  std::snprintf(created, sizeof created, row.created, kTesssumVersion);
  fits_write_comment(f, created, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  // The value is taken as a parameter because CFITSIO wants an address. fits_update_key overwrites
  // a card that exists and appends one that does not, so cards brought in by the header copy are
  // replaced, not doubled.
  auto update_int = [&](const char* key, int v, const char* comment) {
    fits_update_key(f, TINT, key, &v, comment, &st);
  };
  auto update_double = [&](const char* key, double v, const char* comment) {
    fits_update_key(f, TDOUBLE, key, &v, comment, &st);
  };
  auto update_string = [&](const char* key, const char* v, const char* comment) {
    fits_update_key_str(f, key, v, comment, &st);
  };
  const int ox = tiles.x_offset[k], oy = tiles.y_offset[k];
  // The image was created with the size of the CoaddTile, and this rewrites the axes from the tile
  // set. The two sizes must agree, or the header would describe another array than the pixels
  // written after it.
  update_int("NAXIS1", tiles.width[k], " Axis Length");
  update_int("NAXIS2", tiles.height[k], " Axis Length");
  update_int("BITPIX", -32, "Bits per pixel- floating point");
  // Copies, because ox and oy are const and fits_write_key takes a pointer to non-const data.
  int offsets[2] = {ox, oy};
  fits_write_key(f, TINT, "OFFSET_X", &offsets[0], "Offset relative to GRF", &st);
  fits_write_key(f, TINT, "OFFSET_Y", &offsets[1], "Offset relative to GRF", &st);
  mosaic_write_grf_wcs(f, grf, ox, oy, &st);
  if (row.product == CoaddProduct::kCoverage) update_string("BUNIT", "", "Number of  images ");
  if (row.scales) {
    // Degrees to arcseconds with the sign kept: an xinc of -0.0005 gives PXSCAL1 = -1.8.
    update_double("PXSCAL1", grf->xinc * 3600.0, "[arcsec/pix] Scale for axis 1 at CRPIX1, CRPIX2");
    update_double("PXSCAL2", grf->yinc * 3600.0, "[arcsec/pix] Scale for axis 2 at CRPIX1, CRPIX2");
    // The sign is turned round: a GRF rotation of 30 is written as PA = -30.
    update_double("PA", -grf->rot, "[deg] Position angle of axis 2 (E of N)");
  }
  if (row.product == CoaddProduct::kExpCoverage) {
    update_string("BUNIT", "sec/Total integration time", "");
  }
  return st == 0;
}

// Prints nothing on failure. The caller turns false into the status code.
bool open_source(const std::string& path, skyweave::FitsFile* f) {
  int st = 0;
  return skyweave::open_fits_input(f->out(), path.c_str(), &st) == 0;
}

// Holds the row by reference, which works because kProducts lives as long as the program. `source`
// is borrowed from the caller, who also closes it.
struct ProductJob {
  const ProductRow& row;
  std::string target;
  fitsfile* source;
};

// Has the tile compute one product into the shared buffer and writes it in a single call. CFITSIO
// counts pixels from 1, hence the first element, and the buffer must hold nx * ny values.
bool write_pixels(fitsfile* f, const CoaddTile& tile, CoaddProduct which,
                  std::vector<float>* pixels) {
  tile.product(which, pixels);
  int st = 0;
  fits_write_img(f, TFLOAT, 1, static_cast<LONGLONG>(pixels->size()), pixels->data(), &st);
  return st == 0;
}

// Header copy first, then geometry, so the tile's own values win over those of the source frame.
// The pixels follow, and the commit comes last, so the final name never shows a half-written file.
bool write_product(const ProductJob& job, TesssumParams* p, ModuleStatus* s, const WorldCoor* grf,
                   const TesssumTileJob& tj, const CoaddTile& tile, std::vector<float>* pixels) {
  skyweave::FitsOutput out;
  std::string error;
  int st = 0;
  long naxes[2] = {tile.nx(), tile.ny()};
  // `error` stays empty when the file was created but its image was not, so the message then falls
  // back to the target name.
  if (!out.create(job.target, &error) ||
      fits_create_img(out.get(), FLOAT_IMG, 2, naxes, &st) != 0) {
    std::printf("Error in creating tile file %s\n",
                error.empty() ? job.target.c_str() : error.c_str());
    return fail(s, kMsgOpen);
  }
  p->product_type = job.row.prodtype;
  // The copy reports into the status itself. Calling fail() here would overwrite its more exact
  // code.
  if (!copy_header_groups(job.source, out.get(), copy_plan(p, job.row.prodtype), s)) return false;
  if (!write_geometry(out.get(), job.row, p->tiles, tj.tile_index, grf)) {
    return fail(s, kMsgKeyword);
  }
  // The || keeps commit from running after a failed pixel write, so a broken file is not renamed
  // into place.
  if (!write_pixels(out.get(), tile, job.row.product, pixels) || !out.commit(&error)) {
    std::printf("Error in writing tile file %s\n",
                error.empty() ? job.target.c_str() : error.c_str());
    return fail(s, kTsMsgWriteData);
  }
  return true;
}

// No default case, so that compilers can warn when a new product has no name here.
std::string target_of(const TesssumTileNames* names, CoaddProduct product) {
  switch (product) {
    case CoaddProduct::kImage:
      return names->image;
    case CoaddProduct::kCoverage:
      return names->cov_tile;
    case CoaddProduct::kExpCoverage:
      return names->exp_tile;
    case CoaddProduct::kUncertainty:
      return names->unc_tile;
    case CoaddProduct::kStdUncertainty:
      return names->std_tile;
  }
  return "";
}

}  // namespace

// Opens the first frame once for all products, then runs the table. A failure already in the
// status makes it return before touching a file or the params.
bool tesssum_output(const TesssumTileNames* names, TesssumParams* params, ModuleStatus* status,
                    const WorldCoor* grf, const TesssumTileJob& job, const CoaddTile& tile) {
  if (module_inherits_failure(status)) return false;
  // Stored before the loop because copy_plan puts them into each header. A tile without coverage
  // passes on the empty statistics as they are: min 1e20, max -1e20, median 0.
  params->mincov = job.stats.min;
  params->maxcov = job.stats.max;
  params->medcov = job.stats.median;
  skyweave::FitsFile frame;
  if (!open_source(job.first_frame->name, &frame)) return fail(status, kMsgOpen);
  // Shared by the products so that its memory is reused from one to the next.
  std::vector<float> pixels;
  const bool unc_tiles = !names->unc_tile.empty();
  for (const ProductRow& row : kProducts) {
    if (!written(row, params, unc_tiles)) continue;
    // Declared inside the loop: each uncertainty product opens the source afresh and closes it
    // before the next row.
    skyweave::FitsFile unc;
    fitsfile* source = frame.get();
    if (row.source == Source::kUncertainty && !job.unc_source.empty()) {
      if (!open_source(job.unc_source, &unc)) return fail(status, kMsgOpen);
      source = unc.get();
    }
    if (!write_product(ProductJob{row, target_of(names, row.product), source}, params, status, grf,
                       job, tile, &pixels)) {
      return false;
    }
    // The product is already committed here, so a failed close of its source ends the step but
    // leaves the new file in place.
    if (unc && unc.close() != 0) return fail(status, kMsgLeftOver);
  }
  return true;
}
