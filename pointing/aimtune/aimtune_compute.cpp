// The solution driver: world coordinates of every image, pooling of the
// kept table rows, the GRF frame, correlation, the reference choice and the
// transfer of every match into the reference plane.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_solution.h"
#include "support/geometry/frame_header.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// (0x20 << 16) | 0x47, which is READ_IMAGE with FILE_NOT_READ in the lists of aimtune_codes.h. It
// must follow any change of those two entries by hand.
constexpr int kNoWorldCoordinates = 0x200047;

// True when a step of one pixel along either axis moves on the sky. A
// header the library reads as one-dimensional (NAXIS2 = 1) maps the whole
// frame to one point: such a frame gives no pointing to refine.
bool spans_the_sky(const AimtuneSolution& solution, int i) {
  // The record must exist: build_world_coordinates tests for null before it calls this.
  const WorldCoor* w = solution.wcs[static_cast<std::size_t>(i)].get();
  // The middle of the frame in pixels counted from 1: 256 columns give x = 128.5.
  const double x = 0.5 * (w->nxpix + 1.0), y = 0.5 * (w->nypix + 1.0);
  // Three RA, Dec pairs: the middle, one pixel along x and one pixel along y.
  double sky[6];
  aimtune_pixel_to_sky(solution, i, x, y, &sky[0], &sky[1]);
  aimtune_pixel_to_sky(solution, i, x + 1.0, y, &sky[2], &sky[3]);
  aimtune_pixel_to_sky(solution, i, x, y + 1.0, &sky[4], &sky[5]);
  const double along_x = aimtune_angle_deg(sky[0], sky[1], sky[2], sky[3]);
  const double along_y = aimtune_angle_deg(sky[0], sky[1], sky[4], sky[5]);
  return along_x > 0.0 && along_y > 0.0;  // false for NaN too
}

// The records' derived rotation is read only for the reference frame (the
// model's axes), in the verbose log and in the debug files; otherwise a
// frame's record only maps, and its header's reverse SIP cards, which
// triple what libwcs takes to read it, are left out.
bool rotation_read(const AimtuneStatus& status) { return status.verbose || status.debug; }

skyweave::WcsPtr frame_record(const std::string& header, const AimtuneStatus& status) {
  return rotation_read(status) ? geom_frame_wcs(header) : geom_frame_mapping_wcs(header);
}

// The reference frame's record made again from its whole header, when it
// is one of the images and its record was made for mapping only.
bool reference_record(const AimtuneFiles& files, const AimtuneImages& images,
                      AimtuneSolution* solution, AimtuneStatus* status) {
  // A negative index turns into a huge value here, so ref may be used only after the range test
  // below.
  const auto ref = static_cast<std::size_t>(solution->ref_index);
  // True here means there is nothing to rebuild. With verbose or debug set the record was made
  // from the whole header in the first place.
  if (rotation_read(*status) || solution->ref_index < 0 ||
      solution->ref_index >= images.image_count || aimtune_absolute_mode(files))
    return true;
  std::string header;
  ModuleStatus read_status;
  skyweave::WcsPtr full;
  // An unreadable header and a header that yields no record both leave full null, so one test
  // covers them.
  if (geom_read_header(files.image_names[ref].c_str(), &header, &read_status))
    full = geom_frame_wcs(header);
  if (!full) {
    std::printf("aimtune_compute_results: cannot read the world coordinates of image %zu (%s)\n",
                ref + 1, files.image_names[ref].c_str());
    status->code = kNoWorldCoordinates;
    return false;
  }
  // Replaces the record only after success. Pointers taken from the old record end here, which is
  // why this step comes before transfer_to_reference fetches the reference record.
  solution->wcs[ref] = std::move(full);
  return true;
}

// World coordinates and SIP terms of every image, from its header string.
bool build_world_coordinates(const AimtuneFiles& files, const AimtuneImages& images,
                             AimtuneSolution* solution, AimtuneStatus* status) {
  const auto n = static_cast<std::size_t>(images.image_count);
  // Clearing first makes every slot null. A resize alone would keep records of an earlier call,
  // and the null test below could then pass for an image that was not read.
  solution->wcs.clear();
  solution->wcs.resize(n);
  solution->sip.assign(n, DistCoeff{});
  solution->has_sip.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::string header;
    ModuleStatus read_status;
    if (geom_read_header(files.image_names[i].c_str(), &header, &read_status)) {
      solution->wcs[i] = frame_record(header, *status);
    }
    if (!solution->wcs[i]) {
      std::printf("aimtune_compute_results: cannot read the world coordinates of image %zu (%s)\n",
                  i + 1, files.image_names[i].c_str());
      status->code = kNoWorldCoordinates;
      return false;
    }
    // Must come before spans_the_sky, which maps pixels through aimtune_pixel_to_sky and so reads
    // has_sip and sip of this image.
    solution->has_sip[i] = initdata_byheader(header.c_str(), &solution->sip[i]) == 1;
    if (!spans_the_sky(*solution, static_cast<int>(i))) {
      std::printf(
          "aimtune_compute_results: the world coordinates of image %zu (%s) map every "
          "pixel to one sky position\n",
          i + 1, files.image_names[i].c_str());
      status->code = kNoWorldCoordinates;
      return false;
    }
    if (status->verbose) {
      std::printf("aimtune_compute_results: Reading WCS-related keywords for Image %zu...\n",
                  i + 1);
    }
  }
  return true;
}

// Appends the kept rows of every table to the pooled source arrays.
bool pool_sources(const AimtuneParams& params, const AimtuneFiles& files,
                  const AimtuneImages& images, const AimtuneSolution& solution, AimtuneTable* table,
                  AimtuneMatch* match, AimtuneStatus* status) {
  const bool xy = params.read_xy_extractions == 1;
  // An empty name gives a dump object without a stream, so the rest of the function needs no
  // second debug test.
  AimtuneDumpFile dump1(status->debug && xy ? "aimtune_data.dump1" : "");
  if (status->debug && xy) {
    std::printf("aimtune_compute_results: I_Debug switch is set! See aimtune_data.dump1\n");
  }
  // Running index into the pooled arrays. It starts at 0 while the rows are appended, so match
  // must arrive with empty source arrays or first_source would point at the wrong rows.
  int pooled = 0;
  for (int i = 0; i < images.image_count; ++i) {
    if (xy) {
      aimtune_read_table_xy(i, params, files, table, status);
    } else {
      aimtune_read_table_RADEC(i, params, files, table, status);
    }
    // The dump is left unfinished on this path: its destructor closes it without committing it.
    if (status->code != 0) return false;
    const int kept = table->kept_rows[static_cast<std::size_t>(i)];
    if (status->verbose) {
      std::printf("aimtune_compute_results: Number of rows read from table %d = %d\n", i + 1, kept);
    }
    // Tables that keep 3, 0 and 2 rows start at 0, 3 and 3; an empty table shares its start with
    // the next one.
    table->first_source[static_cast<std::size_t>(i)] = pooled;
    for (int r = 0; r < kept; ++r) {
      const auto k = static_cast<std::size_t>(r);
      const double x = table->x[k], y = table->y[k];
      // For RA, Dec tables the staging columns already hold the sky position, so src_x and src_y
      // repeat src_ra and src_dec.
      double ra = x, dec = y;
      if (xy) {
        aimtune_pixel_to_sky(solution, i, x, y, &ra, &dec);
        if (dump1.stream() != nullptr) {
          std::fprintf(dump1.stream(), "x_in,y_in=%f,%f ra,dec=%f,%f\n", x, y, ra, dec);
        }
      }
      // The seven arrays grow together. Row r of table i is at first_source[i] + r in each, so a
      // row must be added to all or to none.
      match->src_ra.push_back(ra);
      match->src_dec.push_back(dec);
      match->src_x.push_back(x);
      match->src_y.push_back(y);
      match->src_flux.push_back(table->flux[k]);
      match->src_dx.push_back(table->delta_x[k]);
      match->src_dy.push_back(table->delta_y[k]);
    }
    pooled += kept;
  }
  dump1.finish();
  return true;
}

// Sky positions of match h's two sides.
void match_sky(const AimtuneSolution& solution, const AimtuneMatch& m, std::size_t p, std::size_t h,
               bool xy, double sky[4]) {
  // Without pixel extractions the match arrays hold sky positions until transfer_match overwrites
  // them.
  if (!xy) {
    sky[0] = m.xa[h], sky[1] = m.ya[h], sky[2] = m.xb[h], sky[3] = m.yb[h];
    return;
  }
  aimtune_pixel_to_sky(solution, m.pair_a[p], m.xa[h], m.ya[h], &sky[0], &sky[1]);
  aimtune_pixel_to_sky(solution, m.pair_b[p], m.xb[h], m.yb[h], &sky[2], &sky[3]);
}

// One match into the reference plane; the 1/B factor of side A's source
// scales the uncertainties of both sides.
void transfer_match(const AimtuneSolution& solution, AimtuneMatch* m, std::size_t p, std::size_t h,
                    bool xy, const AimtuneStatus& status, std::FILE* dump3) {
  WorldCoor* ref = aimtune_ref_wcs(solution);
  const WorldCoor* wa = solution.wcs[static_cast<std::size_t>(m->pair_a[p])].get();
  const WorldCoor* wb = solution.wcs[static_cast<std::size_t>(m->pair_b[p])].get();
  double sky[4];
  // The sky positions are copied out first, because the calls below write reference pixels over
  // the same xa to yb entries. For the same reason a match may be transferred only once.
  match_sky(solution, *m, p, h, xy, sky);
  // The flag is filled by wcs2pix but not read, so a match is not dropped for lying outside the
  // reference image.
  int off = 0;
  wcs2pix(ref, sky[0], sky[1], &m->xa[h], &m->ya[h], &off);
  wcs2pix(ref, sky[2], sky[3], &m->xb[h], &m->yb[h], &off);
  // Sky uncertainties become pixels of their own frame, so that the scaling below serves both
  // kinds of table: 0.0002 degrees at 0.0001 degrees per pixel gives 2 pixels.
  if (!xy) {
    m->dxa[h] /= std::fabs(wa->xinc), m->dya[h] /= std::fabs(wa->yinc);
    m->dxb[h] /= std::fabs(wb->xinc), m->dyb[h] /= std::fabs(wb->yinc);
  }
  // The cosine of the angle between side A's source and the reference point (xref, yref). It is 1
  // at that point and falls with distance: at 60 degrees it is 0.5 and doubles the uncertainties.
  const double b = std::cos((sky[0] - ref->xref) * kDegToRad) * std::cos(sky[1] * kDegToRad) *
                       std::cos(ref->yref * kDegToRad) +
                   std::sin(sky[1] * kDegToRad) * std::sin(ref->yref * kDegToRad);
  // The ratio of pixel sizes turns own pixels into reference pixels: 1 pixel of 0.0002 degrees is
  // 2 pixels of 0.0001 degrees when b is 1. Absolute values are needed because an axis increment
  // can be negative, as it commonly is for RA.
  m->dxa[h] = (std::fabs(wa->xinc) / std::fabs(ref->xinc)) * m->dxa[h] / b;
  m->dya[h] = (std::fabs(wa->yinc) / std::fabs(ref->yinc)) * m->dya[h] / b;
  m->dxb[h] = (std::fabs(wb->xinc) / std::fabs(ref->xinc)) * m->dxb[h] / b;
  m->dyb[h] = (std::fabs(wb->yinc) / std::fabs(ref->yinc)) * m->dyb[h] / b;
  if (status.superverbose) {
    std::printf("dx,dy from img. %d in reference image frame = %f,%f\n", m->pair_a[p] + 1,
                m->dxa[h], m->dya[h]);
    std::printf("dxp,dyp from img. %d in reference image frame = %f,%f\n", m->pair_b[p] + 1,
                m->dxb[h], m->dyb[h]);
    std::printf("Scale factor from inp. dx,dy to ref. frame dx,dy = %f\n", 1.0 / b);
  }
  if (dump3 == nullptr) return;
  // Image numbers in the dump count from 0, while the log lines above count from 1.
  std::fprintf(dump3,
               "Img.A: %d RA_A,DEC_A=%f,%f | Img.B: %d RA_B,DEC_B=%f,%f | Difference=%f arcsec\n",
               m->pair_a[p], sky[0], sky[1], m->pair_b[p], sky[2], sky[3],
               aimtune_angle_deg(sky[0], sky[1], sky[2], sky[3]) * 3600.0);
  std::fprintf(dump3,
               "Img.A: %d x_A, y_A = %f,%f | Img.B: %d x_B, y_B = %f,%f | Difference=%f pixels\n",
               m->pair_a[p], m->xa[h], m->ya[h], m->pair_b[p], m->xb[h], m->yb[h],
               std::hypot(m->xa[h] - m->xb[h], m->ya[h] - m->yb[h]));
}

void transfer_to_reference(const AimtuneParams& params, const AimtuneImages& images,
                           AimtuneSolution* solution, AimtuneMatch* m,
                           const AimtuneStatus& status) {
  const bool xy = params.read_xy_extractions == 1;
  AimtuneDumpFile dump3(status.debug ? "aimtune_data.dump3" : "");
  if (dump3.stream() != nullptr) {
    std::fprintf(dump3.stream(),
                 "\nCoordinates of correlated sources in sky and fixed reference frame:\n");
  }
  m->pair_first.assign(static_cast<std::size_t>(m->npairs), 0);
  m->pair_last.assign(static_cast<std::size_t>(m->npairs), 0);
  // Runs on across the pairs: the matches of one pair lie together in the match arrays, in pair
  // order, so pair_nmatch must add up to the number of stored matches.
  std::size_t h = 0;
  for (std::size_t p = 0; p < static_cast<std::size_t>(m->npairs); ++p) {
    m->pair_first[p] = static_cast<int>(h);
    for (int k = 0; k < m->pair_nmatch[p]; ++k, ++h) {
      transfer_match(*solution, m, p, h, xy, status, dump3.stream());
    }
    // Inclusive end. Pairs with 2, 0 and 3 matches get first 0, 2, 2 and last 1, 1, 4; an empty
    // pair has last one below first, so a loop from first to last does nothing.
    m->pair_last[p] = static_cast<int>(h) - 1;
  }
  dump3.finish();
  if (status.debug) {
    std::printf(
        "\naimtune_compute_results: Printing coordinates of correlated sources in sky and "
        "fixed reference frame...\n");
    std::printf("\naimtune_compute_results: *** I_Debug switch is set! See aimtune_data.dump3\n");
  }
  if (status.verbose) {
    std::printf(
        "\naimtune_compute_results: Transfering CRPIX input values to reference plane...\n");
  }
  const auto n = static_cast<std::size_t>(images.image_count);
  solution->crval_x.assign(n, 0.0);
  solution->crval_y.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    int off = 0;
    // The results are pixels in the reference frame, not degrees: the place where each image's own
    // reference point falls.
    wcs2pix(aimtune_ref_wcs(*solution), solution->wcs[i]->xref, solution->wcs[i]->yref,
            &solution->crval_x[i], &solution->crval_y[i], &off);
    if (status.superverbose) {
      std::printf("CRPIX1, CRPIX2 of image %zu in reference frame of image no. %d = %f,%f\n", i + 1,
                  solution->ref_index + 1, solution->crval_x[i], solution->crval_y[i]);
    }
  }
}

}  // namespace

// Output goes to a temporary path and gets its final name only through finish(). If the file
// cannot be set up or opened there is no stream to write to, and the run goes on without the dump.
AimtuneDumpFile::AimtuneDumpFile(const std::string& name) {
  if (name.empty() || !output_.begin(name)) return;
  stream_ = std::fopen(output_.temp_path().c_str(), "w");
}

// Reached with an open stream only when finish() was not called, as after a failed table read;
// nothing is committed then.
AimtuneDumpFile::~AimtuneDumpFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void AimtuneDumpFile::finish() {
  if (stream_ == nullptr) return;
  // Closing comes before the commit because it flushes the last buffered text; if that fails the
  // dump is not committed. Clearing stream_ keeps the destructor from closing it again.
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (closed) output_.commit();
}

void aimtune_pixel_to_sky(const AimtuneSolution& solution, int i, double x, double y, double* ra,
                          double* dec) {
  const auto k = static_cast<std::size_t>(i);
  double u = x, v = y;
  // SIP terms correct the pixel position before the linear part and projection are applied. The
  // size test lets a frame beyond the has_sip entries be mapped without SIP instead of reading
  // past the vector.
  if (k < solution.has_sip.size() && solution.has_sip[k]) undistort(x, y, &solution.sip[k], &u, &v);
  pix2wcs(solution.wcs[k].get(), u, v, ra, dec);
}

double aimtune_angle_deg(double ra1, double dec1, double ra2, double dec2) {
  // Spherical law of cosines, with inputs and result in degrees. A NaN position gives 0, because
  // fmin and fmax return their other operand, and spans_the_sky then refuses the frame.
  const double c =
      std::sin(dec1 * kDegToRad) * std::sin(dec2 * kDegToRad) +
      std::cos(dec1 * kDegToRad) * std::cos(dec2 * kDegToRad) * std::cos((ra1 - ra2) * kDegToRad);
  // Rounding can take the cosine of two equal positions past 1.
  return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * kRadToDeg;
}

// Runs everything up to the solution in a fixed order: records, pooled sources, the frame of
// absolute mode, correlation, choice of reference, transfer. Each step reads what the one before
// left in the shared records. False comes back only with a nonzero status code, so the caller need
// not set one.
bool aimtune_match_sources(const AimtuneParams& params, AimtuneImages* images, AimtuneFiles* files,
                           AimtuneSolution* solution, AimtuneTable* table, AimtuneMatch* match,
                           AimtuneAbsolute* absolute, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return false;
  if (status->verbose) std::printf("\naimtune_compute_results: Using %s\n", "WCSTools libwcs");
  if (!build_world_coordinates(*files, *images, solution, status)) return false;
  if (!pool_sources(params, *files, *images, *solution, table, match, status)) return false;
  if (aimtune_absolute_mode(*files)) {
    // Index of the last source that came from a table: 5 pooled sources give 4, none gives -1. It
    // is taken before the setup call, which receives match as a record it may change.
    absolute->last_table_source = static_cast<int>(match->src_ra.size()) - 1;
    aimtune_fiducial_img_setup(params, images, *files, solution, table, match, absolute, status);
    if (status->code != 0) return false;
  }
  aimtune_source_correlation(params, *images, *files, *solution, match, *table, status);
  if (status->code != 0) return false;
  aimtune_compute_reference(*images, files, solution, *match, status);
  if (status->code != 0) return false;
  // Needs ref_index, which is settled by the reference step above, and must precede the transfer,
  // which projects through this record.
  if (!reference_record(*files, *images, solution, status)) return false;
  transfer_to_reference(params, *images, solution, match, *status);
  return true;
}

void aimtune_solve_matches(const AimtuneParams& params, AimtuneImages* images,
                           const AimtuneFiles& files, AimtuneSolution* solution,
                           const AimtuneTable& table, AimtuneMatch* match, AimtuneSolver* solver,
                           AimtuneStatus* status) {
  // Stands outside the loop, so the weights are set up once however many passes follow.
  aimtune_apriori_weights(params, images, files, *solution, solver, status);
  // Code 1 is SECOND_PASS, a request and not a failure: when the shift step leaves it, matrix and
  // shifts are computed again. The matrix step has to bring the code back to 0, since any other
  // value, 1 included, ends the solution at the test below.
  do {
    aimtune_compute_matrix(*images, files, *solution, match, status, solver);
    if (status->code != 0) return;
    aimtune_compute_tangentshifts(*images, files, solution, match, status, solver);
  } while (status->code == 1);
  // The loop can also end with a failure code. These three steps are called all the same and rely
  // on the inherited-status rule to do nothing then.
  aimtune_compute_covariance(*images, solution, *match, status, solver);
  aimtune_source_sepn_qa(params, *images, files, *solution, *match, status);
  aimtune_refine_sky_coords(*images, files, solution, table, *match, status);
}

void aimtune_compute_results(const AimtuneParams& params, AimtuneImages* images,
                             AimtuneFiles* files, AimtuneSolution* solution, AimtuneTable* table,
                             AimtuneMatch* match, AimtuneSolver* solver, AimtuneAbsolute* absolute,
                             AimtuneStatus* status) {
  if (!aimtune_match_sources(params, images, files, solution, table, match, absolute, status)) {
    return;
  }
  aimtune_solve_matches(params, images, *files, solution, *table, match, solver, status);
}
