/*
 * Builds the input files of a tilelink run, starts the program and works out separately what its
 * map should say. One Grf value feeds both sides: it is printed as the table the program reads and
 * turned into the WCS record the expected lists are computed with, so the two forms have to stay
 * in step. Frames are known by their place in the vector, which becomes the line in images.lst and
 * then the 1-based number in a map row, so their order must not change between writing and
 * checking. A test writes the sky and the detections first, then runs the program, then compares
 * the rows it reads back with those built here.
 */
#include "pointsource/tilelink/tests/tilelink_fixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace tilelink_test {

namespace {

// Frame centres in GRF pixels from the GRF centre, and their rotations.
struct Dither {
  double dx, dy, rotation_deg;
};
constexpr Dither kDithers[] = {{0, 0, 0},      {150, 20, 5},    {-140, 60, -8},
                               {40, -160, 12}, {-90, -120, 30}, {120, 150, -20}};

// Enough digits to give back the float the table cell was made from.
void format_value(char* buffer, size_t size, float value) {
  std::snprintf(buffer, size, "%.9g", static_cast<double>(value));
}

}  // namespace

std::vector<FrameDescription> membership_frames(const Grf& grf) {
  skyweave::WcsPtr g = grf_wcs(grf);
  std::vector<FrameDescription> frames;
  // Each dithered frame gets its own seed, 11 to 16, for its distortion.
  std::uint64_t seed = 11;
  for (const Dither& d : kDithers) {
    FrameDescription f;
    f.nx = f.ny = 256;
    // Takes the centre through the GRF's own projection, so the dither is exact in GRF pixels: the
    // second frame is centred on (750.5, 620.5).
    pix2wcs(g.get(), grf.crpix1 + d.dx, grf.crpix2 + d.dy, &f.ra, &f.dec);
    f.crota2 = d.rotation_deg;
    skyweave::synth::set_frame_sip(f, 3, 1.4, 5, seed++);
    frames.push_back(f);
  }
  // Tests count on this frame being last. At 120 degrees in right ascension it is beyond the 90
  // degrees a TAN projection can reach, and it has no distortion or rotation.
  FrameDescription far;
  far.nx = far.ny = 256;
  far.ra = grf.ra + 120.0;
  far.dec = grf.dec;
  frames.push_back(far);
  return frames;
}

void write_grf_table(const std::string& path, const Grf& grf) {
  char text[1024];
  // Each keyword needs a line of its own, since a test removes the NAXIS2 line by its text. CDELT1
  // is negative because right ascension grows towards lower x.
  std::snprintf(text, sizeof text,
                "\\char PROJTYPE = TAN\n\\real CRVAL1 = %.12g\n\\real CRVAL2 = %.12g\n"
                "\\real CRPIX1 = %.12g\n\\real CRPIX2 = %.12g\n\\real CROTA2 = 0.0\n"
                "\\real CDELT1 = %.12g\n\\real CDELT2 = %.12g\n\\int NAXIS1 = %d\n"
                "\\int NAXIS2 = %d\n|x   |\n|r   |\n",
                grf.ra, grf.dec, grf.crpix1, grf.crpix2, -grf.cdelt, grf.cdelt, grf.naxis1,
                grf.naxis2);
  skyweave::synth::write_text_file(path, text);
}

skyweave::WcsPtr grf_wcs(const Grf& grf) {
  // WCSTools takes the projection as a plain char pointer, so a string literal cannot be passed.
  char proj[] = "TAN";
  // wcsxinit wants the scale in arcseconds per pixel, here 1.0, while wcsreset below takes signed
  // degrees. The second call sets the same reference point and CDELT values as the table.
  skyweave::WcsPtr w(wcsxinit(grf.ra, grf.dec, grf.cdelt * 3600.0, grf.crpix1, grf.crpix2,
                              grf.naxis1, grf.naxis2, 0.0, 2000, 2000.0, proj));
  wcsreset(w.get(), grf.crpix1, grf.crpix2, grf.ra, grf.dec, -grf.cdelt, grf.cdelt, 0.0, nullptr);
  return w;
}

void write_membership_sky(const TempDir& dir, const Grf& grf,
                          const std::vector<FrameDescription>& frames) {
  std::vector<std::string> names;
  for (size_t i = 0; i < frames.size(); ++i) {
    names.push_back("f" + std::to_string(i + 1) + ".fits");
    skyweave::synth::write_frame(dir.file(names.back()), frames[i]);
  }
  skyweave::synth::write_list_file(dir.file("images.lst"), names);
  write_grf_table(dir.file("grf.tbl"), grf);
}

void write_near_away(const TempDir& dir, const Grf& grf, const std::string& list,
                     const std::string& pattern, bool final_newline) {
  FrameDescription near;
  near.nx = near.ny = 256;
  near.ra = grf.ra;
  near.dec = grf.dec;
  FrameDescription away = near;
  // At 1 arcsecond a pixel this is 1080 GRF pixels north, far from a detection at the centre.
  away.dec += 0.3;
  skyweave::synth::write_frame(dir.file("near.fits"), near);
  skyweave::synth::write_frame(dir.file("away.fits"), away);
  std::vector<std::string> names;
  for (char c : pattern) names.push_back(c == 'n' ? "near.fits" : "away.fits");
  skyweave::synth::write_list_file(dir.file(list), names, final_newline);
  write_grf_table(dir.file("grf.tbl"), grf);
}

void frame_to_grf(const FrameDescription& frame, WorldCoor* grf, double fx, double fy, double* x,
                  double* y) {
  double ra = 0.0, dec = 0.0;
  // Internal position 0.0 is the outer edge of the first pixel, which FITS counts as 0.5; the
  // centre 128.0 of a 256 pixel frame becomes 128.5.
  skyweave::synth::frame_pixel_to_sky(frame, fx + 0.5, fy + 0.5, &ra, &dec);
  int offscale = 0;
  wcs2pix(grf, ra, dec, x, y, &offscale);
}

std::vector<skyweave::WcsPtr> frame_records(const std::vector<FrameDescription>& frames) {
  std::vector<skyweave::WcsPtr> records;
  for (const FrameDescription& f : frames) records.push_back(skyweave::synth::frame_wcs(f));
  return records;
}

std::vector<int> expected_frames(const std::vector<FrameDescription>& frames,
                                 const std::vector<skyweave::WcsPtr>& records, WorldCoor* grf,
                                 double x, double y, int edge) {
  double ra = 0.0, dec = 0.0;
  pix2wcs(grf, x, y, &ra, &dec);
  std::vector<int> in;
  for (size_t k = 0; k < frames.size(); ++k) {
    double u = 0.0, v = 0.0;
    // A frame that cannot place this sky position is skipped, and the later frames keep their
    // numbers.
    if (!skyweave::synth::frame_sky_to_pixel(frames[k], records[k].get(), ra, dec, &u, &v)) {
      continue;
    }
    // Undoes the half pixel of frame_to_grf and takes the pixel index. With edge 5 and 256 pixels
    // the range is 5 to 250: u = 5.4 gives pixel 4 and is refused, u = 5.5 gives pixel 5 and is
    // taken.
    const double ix = std::floor(u - 0.5), iy = std::floor(v - 0.5);
    if (ix >= edge && ix <= frames[k].nx - 1 - edge && iy >= edge &&
        iy <= frames[k].ny - 1 - edge) {
      in.push_back(static_cast<int>(k + 1));
    }
  }
  return in;
}

std::string map_row(int detection, int tile, const std::vector<int>& frames) {
  std::string row =
      std::to_string(detection) + "," + std::to_string(tile) + "," + std::to_string(frames.size());
  for (int k : frames) row += "," + std::to_string(k);
  return row + "\n";
}

void write_detections(const TempDir& dir, const std::string& name,
                      const std::vector<Detection>& rows, bool with_tileid) {
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {{"srcid", 8, "int"}};
  if (with_tileid) spec.columns.push_back({"tileid", 8, "int"});
  spec.columns.push_back({"x", 16, "real"});
  spec.columns.push_back({"y", 16, "real"});
  for (const Detection& d : rows) {
    char x[32], y[32];
    format_value(x, sizeof x, d.x);
    format_value(y, sizeof y, d.y);
    std::vector<std::string> cells = {std::to_string(d.srcid)};
    if (with_tileid) cells.push_back(std::to_string(d.tileid));
    cells.push_back(x);
    cells.push_back(y);
    spec.rows.push_back(cells);
  }
  skyweave::synth::write_tarn_table(dir, name, spec);
}

skyweave::testing::ProgramResult run_tilelink(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program("tilelink", args, dir.path(), 30);
}

std::vector<std::string> map_rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    // Tested before the flag is set, so the column line itself is left out. A last line without a
    // newline gains one here and looks like any other.
    if (data) rows.push_back(line + "\n");
    if (line.substr(0, line.find('#')) == "Detection") data = true;
  }
  return rows;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // An empty or missing file adds nothing, so callers cannot tell the two apart.
  text << in.rdbuf();
  return text.str();
}

}  // namespace tilelink_test
