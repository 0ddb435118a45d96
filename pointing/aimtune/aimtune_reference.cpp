// The GRF frame of absolute mode and the choice of the reference frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_solution.h"
#include "support/table/tarn.h"

namespace {

// The order is tied to store_grf_value: places 0 to 6 are stored as reals, 7 and 8 as integers.
constexpr const char* kGrfNames[9] = {"CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CROTA2",
                                      "CDELT1", "CDELT2", "NAXIS1", "NAXIS2"};

void store_grf_value(int k, const char* value, AimtuneTable* t) {
  double* reals[7] = {&t->grf_crval1, &t->grf_crval2, &t->grf_crpix1, &t->grf_crpix2,
                      &t->grf_crota2, &t->grf_cdelt1, &t->grf_cdelt2};
  // Neither conversion reports an error: text that does not start with a number is stored as 0.
  if (k < 7) {
    *reals[k] = std::atof(value);
  } else {
    (k == 7 ? t->grf_naxis1 : t->grf_naxis2) = std::atoi(value);
  }
}

// The nine values by keyword name when all nine are present, else by the
// position of their keyword lines (2 to 10). False when neither holds.
bool read_grf_values(int handle, int nkeys, AimtuneTable* table) {
  std::vector<std::string> names(static_cast<std::size_t>(nkeys)), values(names.size());
  for (int k = 0; k < nkeys; ++k) {
    char name[kTblKeyTextSize] = "", value[kTblKeyTextSize] = "";
    tbl_keyinfo(handle, k, name, value);
    names[static_cast<std::size_t>(k)] = name;
    values[static_cast<std::size_t>(k)] = value;
  }
  int by_name[9];
  bool all_named = true;
  for (int j = 0; j < 9; ++j) {
    by_name[j] = -1;
    for (int k = 0; k < nkeys; ++k) {
      // The first keyword of a given name wins; later ones with the same name are passed over.
      if (by_name[j] < 0 && names[static_cast<std::size_t>(k)] == kGrfNames[j]) by_name[j] = k;
    }
    all_named = all_named && by_name[j] >= 0;
  }
  // By position the nine values sit at indexes 2 to 10, so 11 keyword lines are needed: CRVAL1
  // comes from index 2 and NAXIS2 from index 10. A table with all nine names may be shorter and in
  // any order.
  if (!all_named && nkeys < 11) return false;
  for (int j = 0; j < 9; ++j) {
    const int k = all_named ? by_name[j] : j + 2;
    store_grf_value(j, values[static_cast<std::size_t>(k)].c_str(), table);
  }
  return true;
}

}  // namespace

void aimtune_read_fiducial_table(const AimtuneFiles& files, AimtuneTable* table,
                                 AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  TblFileInfo* info = nullptr;
  const int handle = tbl_open(files.grf_table.c_str(), &info);
  if (handle < 0) {
    status->code = aimtune_code::kTableOpen;
    return;
  }
  if (tbl_fileinfo(handle, &info) < 0) {
    status->code = aimtune_code::kTableLayout;
  } else if (!read_grf_values(handle, info->nkeys, table)) {
    std::printf("aimtune_read_fiducial_table: GRF table %s has fewer than 11 keyword lines\n",
                files.grf_table.c_str());
    status->code = aimtune_code::kTableLayout;
  }
  // The table is closed whether or not its values could be read, and a failed close does not
  // replace an earlier error.
  if (tbl_close(handle) < 0 && status->code == 0) status->code = aimtune_code::kTableClose;
}

// Adds the fiducial frame as one more image behind the real ones: its WCS joins the solution, the
// absolute sources join the match lists as that image's sources, and image_count goes up by one.
// It must run before aimtune_compute_reference, which takes the last image as the reference in
// absolute mode.
void aimtune_fiducial_img_setup(const AimtuneParams& params, AimtuneImages* images,
                                const AimtuneFiles& files, AimtuneSolution* solution,
                                AimtuneTable* table, AimtuneMatch* match,
                                AimtuneAbsolute* absolute, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const bool v = status->verbose != 0;
  if (v) {
    std::printf("\naimtune_fiducial_img_setup: Reading Fiducial Frame Table (%s)... \n",
                files.grf_table.c_str());
  }
  aimtune_read_fiducial_table(files, table, status);
  if (status->code != 0) return;
  AimtuneTable& t = *table;
  if (v) {
    const double reals[7] = {t.grf_crval1, t.grf_crval2, t.grf_crpix1, t.grf_crpix2,
                             t.grf_crota2, t.grf_cdelt1, t.grf_cdelt2};
    const char* labels[7] = {"crval1", "crval2", "crpix1", "crpix2", "crota2", "cdelt1", "cdelt2"};
    for (int k = 0; k < 7; ++k) {
      std::printf("aimtune_fiducial_img_setup: fiducial_%s=%f\n", labels[k], reals[k]);
    }
    std::printf("aimtune_fiducial_img_setup: fiducial_naxis1=%d\n", t.grf_naxis1);
    std::printf("aimtune_fiducial_img_setup: fiducial_naxis2=%d\n", t.grf_naxis2);
    std::printf("\naimtune_fiducial_img_setup: Setting up WCS structure from fiducial frame "
                "table (%s)...\n", files.grf_table.c_str());
  }
  char ctype1[] = "RA---TAN", ctype2[] = "DEC--TAN";
  const double epoch = solution->wcs.empty() ? 2000.0 : solution->wcs[0]->epoch;
  // The reference pixel comes before the reference position here, unlike in the table. With a null
  // CD matrix, wcskinit builds scale and rotation from CDELT1, CDELT2 and CROTA2.
  solution->wcs.emplace_back(wcskinit(t.grf_naxis1, t.grf_naxis2, ctype1, ctype2, t.grf_crpix1,
                                      t.grf_crpix2, t.grf_crval1, t.grf_crval2, nullptr,
                                      t.grf_cdelt1, t.grf_cdelt2, t.grf_crota2, 2000, epoch));
  solution->sip.emplace_back();
  solution->has_sip.push_back(0);
  // On failure the null entry stays in the solution while image_count is not raised, so the two no
  // longer agree and the run must stop on the status.
  if (!solution->wcs.back()) {
    status->code = 0x200047;
    return;
  }
  const bool xy = params.read_xy_extractions == 1;
  for (int k = 0; k < absolute->count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    double x = 0, y = 0;
    int off = 0;
    // The off-image flag is not looked at, so sources outside the fiducial frame are kept as well.
    wcs2pix(solution->wcs.back().get(), absolute->ra[i], absolute->dec[i], &x, &y, &off);
    match->src_ra.push_back(absolute->ra[i]);
    match->src_dec.push_back(absolute->dec[i]);
    match->src_flux.push_back(params.abs_flux_scale_factor * absolute->flux_density[i]);
    match->src_x.push_back(xy ? x : absolute->ra[i]);
    match->src_y.push_back(xy ? y : absolute->dec[i]);
    // Dividing by the pixel scale turns the uncertainty into pixels, provided both use the same
    // angular unit: 0.0002 over a CDELT1 of -0.0004 gives 0.5. CDELT1 is commonly negative, and
    // fabs keeps the result positive.
    match->src_dx.push_back(xy ? absolute->unc_ra[i] / std::fabs(t.grf_cdelt1) : absolute->unc_ra[i]);
    match->src_dy.push_back(xy ? absolute->unc_dec[i] / std::fabs(t.grf_cdelt2) : absolute->unc_dec[i]);
  }
  // The count before the increment is the new image's index: after three images the frame takes
  // slot 3 and the count becomes 4.
  const auto slot = static_cast<std::size_t>(images->image_count);
  t.kept_rows[slot] = absolute->count;
  t.first_source[slot] = absolute->last_table_source + 1;
  // The source lists in absolute are emptied next, as their values now live in match; its count
  // and last_table_source are kept.
  ++images->image_count;
  *absolute = AimtuneAbsolute{absolute->count, absolute->last_table_source, {}, {}, {}, {}, {}};
}

void aimtune_compute_reference(const AimtuneImages& images, AimtuneFiles* files,
                               AimtuneSolution* solution, const AimtuneMatch& match,
                               AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const bool v = status->verbose != 0;
  if (aimtune_absolute_mode(*files)) {
    if (v) {
      std::printf("\naimtune_compute_reference: Fiducial frame table was specified. Choosing "
                  "this as reference frame... \n");
    }
    // Right only once aimtune_fiducial_img_setup has added its frame as the last image. This
    // branch leaves reference_image_used alone, since the frame has no image file.
    solution->ref_index = images.image_count - 1;
    if (v) {
      std::printf("\naimtune_compute_reference: Reference frame = Image defined by fiducial frame "
                  "table (%s). Represented as image number %d\n",
                  files->grf_table.c_str(), images.image_count);
    }
    return;
  }
  if (v) {
    std::printf("\naimtune_compute_reference: Fiducial frame table/abs. source list not "
                "specified. Choosing reference frame to be input image with maximum number of "
                "neighboring overlaps...\n");
  }
  // Each pair counts for both of its images: pairs (0,1) and (1,2) give counts 1, 2, 1, and image
  // 1 is chosen.
  std::vector<int> count(static_cast<std::size_t>(images.image_count), 0);
  for (int p = 0; p < match.npairs; ++p) {
    ++count[static_cast<std::size_t>(match.pair_a[static_cast<std::size_t>(p)])];
    ++count[static_cast<std::size_t>(match.pair_b[static_cast<std::size_t>(p)])];
  }
  int best = 0;
  for (int i = 0; i < images.image_count; ++i) {
    // With >= the last image wins a tie, so pairs (0,1) and (2,3) choose image 3, and with no
    // pairs at all the last image in the list is taken.
    if (count[static_cast<std::size_t>(i)] >= count[static_cast<std::size_t>(best)]) best = i;
  }
  if (!files->reference_image.empty()) {
    int named = -1;
    for (int i = 0; i < images.image_count; ++i) {
      // The name must equal the list entry character for character; "./a.fits" does not find
      // "a.fits". A name that is found overrides the overlap count, even for an image with no
      // pairs.
      if (files->image_names[static_cast<std::size_t>(i)] == files->reference_image) named = i;
    }
    if (named < 0) {
      std::printf("\naimtune_compute_reference: ***Warning: Specified input reference image "
                  "filename (%s) not found in input list; using image with max. number "
                  "correlations as reference...\n", files->reference_image.c_str());
    } else {
      best = named;
    }
  }
  solution->ref_index = best;
  files->reference_image_used = files->image_names[static_cast<std::size_t>(best)];
  std::printf("\naimtune_compute_reference: Reference frame = %s (number %d in list)\n",
              files->reference_image_used.c_str(), best + 1);
}
