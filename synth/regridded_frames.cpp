/*
 * Writes FITS images and text tables that together make a set of regridded frames on one grid. A
 * set is built in a fixed order: the grid table first, then the frames one at a time, which add
 * their paths and geometry rows to the RegriddedSet, and last the geometry table and lists made
 * from what was gathered. Placements and noise levels come from one random sequence and pixels
 * from another per frame, so the paths and rows of a seeded set can be worked out without its
 * pixels. The cached form uses this to return a set already on disk.
 */
#include "synth/regridded_frames.h"

#include <fitsio.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "synth/seeded_random.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace skyweave::synth {

namespace {

// Seventeen significant digits are enough for a double to be read back as the same value.
std::string real_line(const char* name, double value) {
  char line[128];
  std::snprintf(line, sizeof line, "\\real %s = %.17g", name, value);
  return line;
}

void check(int status, const std::string& what) {
  if (status == 0) return;
  char text[FLEN_STATUS];
  fits_get_errstatus(status, text);
  throw std::runtime_error(what + ": " + text);
}

std::string pad_right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

void write_grf_table(const std::string& path, const FrameDescription& grid) {
  TarnTableSpec spec;
  spec.header_rows = 0;
  // The reference pixel is read through the same helpers that regridded_frame uses, so the table
  // and the frame headers start from one value.
  spec.keyword_lines = {
      "\\char PROJTYPE = TAN",
      real_line("CRVAL1", grid.ra),
      real_line("CRVAL2", grid.dec),
      real_line("CRPIX1", frame_crpix1(grid)),
      real_line("CRPIX2", frame_crpix2(grid)),
      real_line("CROTA2", grid.crota2),
      real_line("CDELT1", grid.cdelt1),
      real_line("CDELT2", grid.cdelt2),
      "\\int  NAXIS1 = " + std::to_string(grid.nx),
      "\\int  NAXIS2 = " + std::to_string(grid.ny),
      "\\char CTYPE1 = RA---TAN",
      "\\char CTYPE2 = DEC--TAN",
  };
  write_text_file(path, tarn_table_text(spec));
}

FrameDescription grf_grid(long nx, long ny, double pixel_arcsec, double crota2) {
  FrameDescription g;
  g.nx = nx;
  g.ny = ny;
  g.form = LinearForm::kCdeltCrota;
  g.cdelt1 = -pixel_arcsec / 3600.0;
  g.cdelt2 = pixel_arcsec / 3600.0;
  g.crota2 = crota2;
  // Pixel centres are whole numbers from 1, so the image runs from 0.5 to nx + 0.5 and its middle
  // is (nx + 1) / 2: 1024.5 for 2048 pixels, 3 for 5. Dividing by 2.0 keeps the half.
  g.crpix1 = (nx + 1) / 2.0;
  g.crpix2 = (ny + 1) / 2.0;
  return g;
}

FrameDescription regridded_frame(const FrameDescription& grid, int x_offset, int y_offset, long nx,
                                 long ny) {
  FrameDescription f = grid;
  f.nx = nx;
  f.ny = ny;
  f.nz = 0;
  f.bitpix = -32;
  f.form = LinearForm::kCdeltCrota;
  // The copy may bring a CD matrix or SIP terms from the grid; they are dropped so that CDELT and
  // CROTA2 alone describe the frame.
  f.cd.reset();
  f.sip.reset();
  // Moving the origin by the offset keeps the sky position of a pixel unchanged: with CRPIX1
  // 1024.5 and an offset of 100, the reference point falls at 924.5 in the frame.
  f.crpix1 = frame_crpix1(grid) - x_offset;
  f.crpix2 = frame_crpix2(grid) - y_offset;
  f.stars.clear();
  f.random_stars = RandomStars{};
  f.nan_pixels.clear();
  // Assignment, not appending: cards of the grid itself do not reach the frame. Callers add their
  // own cards afterwards.
  f.extra_cards = {fits_card("TWRPOFFX", x_offset, "X offset relative to GRF"),
                   fits_card("TWRPOFFY", y_offset, "Y offset relative to GRF"),
                   fits_card("REFINED", 0, "redefine_pointing applied. 1 is yes")};
  return f;
}

void write_float_image(const std::string& path, const FrameDescription& frame,
                       const std::vector<float>& values) {
  // Checked before the file is created, so a wrong size leaves an existing file at this path
  // untouched.
  if (values.size() != static_cast<std::size_t>(frame.nx * frame.ny)) {
    throw std::invalid_argument("write_float_image: " + std::to_string(values.size()) +
                                " values for a frame of " + std::to_string(frame.nx * frame.ny));
  }
  FrameDescription header = frame;
  header.bitpix = -32;
  header.nz = 0;
  fitsfile* f = nullptr;
  int status = 0;
  // The leading "!" tells CFITSIO to replace an existing file instead of failing.
  fits_create_file(&f, ("!" + path).c_str(), &status);
  check(status, "creating " + path);
  try {
    write_frame_header(f, header);
  } catch (...) {
    // The header writer may throw, and the handle has no owner that would close it on the way out.
    fits_close_file(f, &status);
    throw;
  }
  fits_write_img(f, TFLOAT, 1, static_cast<LONGLONG>(values.size()),
                 const_cast<float*>(values.data()), &status);
  // The status is checked only after closing: CFITSIO carries an earlier error through the close,
  // so one check covers both the pixel write and the flush, and the handle is released either way.
  fits_close_file(f, &status);
  check(status, "writing " + path);
}

std::string geometry_table_text(const std::string& output_dir,
                                const std::vector<GeometryRow>& rows) {
  std::string text;
  if (!output_dir.empty()) text += "\\char OUTPUT_DIR = " + output_dir + "\n";
  // Bars at 0, 9, 16, 23, 33, 43 and 121: 77 characters for the name.
  text += "|image_id|ImageX|ImageY| OffsetX | OffsetY |" + pad_right("  filename", 77) + "|\n";
  text += "| int    | int  |  int |   int   |    int  |" + pad_right("  char", 77) + "|\n";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const GeometryRow& r = rows[k];
    char head[64];
    // The widths follow the bars above: the numbers end at columns 7, 14, 21, 31 and 41, and the
    // name starts at 44, just after the bar at 43. Even with five numbers of 11 characters the
    // text takes 61 characters, which fits in the buffer.
    std::snprintf(head, sizeof head, "%8d %6d %6d %9d %9d  ", static_cast<int>(k + 1), r.nx, r.ny,
                  r.x_offset, r.y_offset);
    text += head + r.filename + "\n";
  }
  return text;
}

namespace {

// Background plus noise of sigma, uncertainty sigma, coverage 1; the first
// row and column have coverage 0.5, the second row and column NaN values.
void fill_pixels(PlacedFrame* p, double background, double sigma, SeededRandom* rng) {
  // The side is taken from nx alone, so the frame must be square.
  const long n = p->nx;
  const std::size_t count = static_cast<std::size_t>(n * n);
  p->values.resize(count);
  p->uncs.assign(count, static_cast<float>(sigma));
  p->covs.assign(count, 1.0f);
  // Noise is drawn for every pixel, including those set to NaN below, so the special rows and
  // columns do not shift the sequence.
  for (std::size_t i = 0; i < count; ++i) {
    p->values[i] = static_cast<float>(background + sigma * rng->gaussian());
  }
  // The two patterns cross. For n = 512, pixel 0 has coverage 0.5 and a finite value, while pixels
  // 1 and 512 have coverage 0.5 and NaN.
  for (long i = 0; i < n; ++i) {
    p->covs[static_cast<std::size_t>(i)] = 0.5f;
    p->covs[static_cast<std::size_t>(i * n)] = 0.5f;
    p->values[static_cast<std::size_t>(i) + static_cast<std::size_t>(n)] = NAN;
    p->values[static_cast<std::size_t>(i * n) + 1] = NAN;
  }
}

// Writes the next frame of a set and records its names and row.
void add_frame(RegriddedSet* set, const PlacedFrame& p) {
  FrameDescription frame = regridded_frame(set->grid, p.x_offset, p.y_offset, p.nx, p.ny);
  for (const std::string& c : p.extra_cards) frame.extra_cards.push_back(c);
  // Taken before the frame is added, and shared by its three files. If the second of three frames
  // has no uncertainties, the list holds unc_1 and unc_3, so the number in a name still matches
  // the frame.
  const std::string id = std::to_string(set->frames.size() + 1);
  set->frames.push_back(set->dir + "/frame_" + id + ".fits");
  write_float_image(set->frames.back(), frame, p.values);
  if (!p.uncs.empty()) {
    set->uncs.push_back(set->dir + "/unc_" + id + ".fits");
    write_float_image(set->uncs.back(), frame, p.uncs);
  }
  if (!p.covs.empty()) {
    set->covs.push_back(set->dir + "/cov_" + id + ".fits");
    write_float_image(set->covs.back(), frame, p.covs);
  }
  // The row holds the bare file name, because the geometry table gives the folder once as
  // OUTPUT_DIR.
  set->rows.push_back(GeometryRow{static_cast<int>(p.nx), static_cast<int>(p.ny), p.x_offset,
                                  p.y_offset, "frame_" + id + ".fits"});
}

// Starts a set with only its grid table on disk; the geometry and list paths stay empty until
// finish_set.
RegriddedSet begin_set(const std::string& dir, const FrameDescription& grid) {
  RegriddedSet set;
  set.dir = dir;
  set.grid = grid;
  set.grf = dir + "/grf.tbl";
  write_grf_table(set.grf, grid);
  return set;
}

// Must follow the last add_frame, since the tables are written from the rows and paths collected
// so far.
void finish_set(RegriddedSet* set) {
  set->geometry = set->dir + "/geom.tbl";
  write_text_file(set->geometry, geometry_table_text(set->dir + "/", set->rows));
  set->unc_list = set->dir + "/uncs.lst";
  set->cov_list = set->dir + "/covs.lst";
  write_list_file(set->unc_list, set->uncs);
  write_list_file(set->cov_list, set->covs);
}

}  // namespace

RegriddedSet write_placed_frames(const std::string& dir, const FrameDescription& grid,
                                 const std::vector<PlacedFrame>& frames) {
  RegriddedSet set = begin_set(dir, grid);
  for (const PlacedFrame& p : frames) add_frame(&set, p);
  finish_set(&set);
  return set;
}

namespace {

// Frame k's placement and sigma: the set's own sequence, apart from the
// pixels' (each frame has its own), so a set is described without writing it.
struct SetFrame {
  PlacedFrame placed;
  double sigma = 0.0;
};

// The draws per frame are x offset, y offset, then sigma. Both the writer and describe_set rely on
// this sequence, so a changed order or an extra draw alters every seeded set and no longer matches
// folders kept from earlier runs.
std::vector<SetFrame> set_frames(const RegriddedSetSpec& spec) {
  SeededRandom rng(spec.seed);
  const long room = spec.grid - spec.frame;
  std::vector<SetFrame> frames;
  for (int k = 0; k < spec.frames; ++k) {
    SetFrame f;
    // The floor of a uniform value below room + 1 gives 0 to room. With a grid of 2048 and frames
    // of 512, room is 1536, and a frame at 1536 ends on the last pixel, 2047. The frame must not
    // be larger than the grid.
    f.placed.x_offset = static_cast<int>(std::floor(rng.uniform(0.0, room + 1.0)));
    f.placed.y_offset = static_cast<int>(std::floor(rng.uniform(0.0, room + 1.0)));
    f.placed.nx = f.placed.ny = spec.frame;
    f.sigma = rng.uniform(spec.sigma_min, spec.sigma_max);
    frames.push_back(f);
  }
  return frames;
}

// Gives the same paths and rows as write_regridded_set without touching the disk. The file names
// repeat those of add_frame and finish_set and must change together with them.
RegriddedSet describe_set(const std::string& dir, const RegriddedSetSpec& spec) {
  RegriddedSet set;
  set.dir = dir;
  set.grid = grf_grid(spec.grid, spec.grid);
  set.grf = dir + "/grf.tbl";
  for (const SetFrame& f : set_frames(spec)) {
    const std::string id = std::to_string(set.frames.size() + 1);
    set.frames.push_back(dir + "/frame_" + id + ".fits");
    set.uncs.push_back(dir + "/unc_" + id + ".fits");
    set.covs.push_back(dir + "/cov_" + id + ".fits");
    set.rows.push_back(GeometryRow{static_cast<int>(spec.frame), static_cast<int>(spec.frame),
                                   f.placed.x_offset, f.placed.y_offset, "frame_" + id + ".fits"});
  }
  set.geometry = dir + "/geom.tbl";
  set.unc_list = dir + "/uncs.lst";
  set.cov_list = dir + "/covs.lst";
  return set;
}

}  // namespace

RegriddedSet write_regridded_set(const std::string& dir, const RegriddedSetSpec& spec) {
  RegriddedSet set = begin_set(dir, grf_grid(spec.grid, spec.grid));
  std::uint64_t k = 0;
  for (SetFrame& f : set_frames(spec)) {
    // Each frame gets its own seed, counted from 1: with seed 3 the first frame uses 3000010 and
    // the second 3000011. Its pixels therefore do not depend on how many were drawn for the frames
    // before it.
    SeededRandom pixels(spec.seed * 1000003u + ++k);
    fill_pixels(&f.placed, spec.background, f.sigma, &pixels);
    add_frame(&set, f.placed);
  }
  finish_set(&set);
  return set;
}

RegriddedSet cached_regridded_set(const RegriddedSetSpec& spec) {
  // An unset and an empty TMPDIR both fall back to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                           "/skyweave-regridded-" + std::to_string(spec.grid) + "-" +
                           std::to_string(spec.frame) + "-" + std::to_string(spec.frames) + "-" +
                           std::to_string(spec.seed);
  // The marker is written as the very last step, so a folder without it may lack files or hold
  // tables with the wrong folder name.
  if (std::filesystem::exists(base + "/complete")) return describe_set(base, spec);
  std::filesystem::remove_all(base);  // left incomplete by an interrupted run
  // The process id keeps processes that build at the same time out of each other's folder. Being
  // beside the final one, it can be moved by a rename without copying.
  const std::string building = base + ".building-" + std::to_string(getpid());
  std::filesystem::remove_all(building);
  std::filesystem::create_directories(building);
  // The returned set is dropped because its paths name the building folder; describe_set makes the
  // one with the final paths.
  write_regridded_set(building, spec);
  std::error_code taken;
  // With an error code the call reports failure instead of throwing; it fails if the target is a
  // folder with files in it.
  std::filesystem::rename(building, base, taken);
  RegriddedSet set = describe_set(base, spec);
  if (taken) {  // another process was first
    std::filesystem::remove_all(building);
    return set;
  }
  // The table and the lists name the folder they were written in.
  write_text_file(set.geometry, geometry_table_text(base + "/", set.rows));
  write_list_file(set.unc_list, set.uncs);
  write_list_file(set.cov_list, set.covs);
  write_text_file(base + "/complete", "");
  return set;
}

}  // namespace skyweave::synth
