// tessveto's frame-to-map geometry and coverage, step by step: the
// transform setup_planes prepares against WCSTools and the fixture's SIP,
// which pointing each combination of REFINED, refined-pointing keywords and
// REDEFINE_POINTING gives, the pointing-flag comparison with the dual map,
// and coverage from coverage tiles against the coverage map they were cut
// from.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/tile_images.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

// The records of one run, for one frame and its deviation image.
struct PlanesRun {
  TessvetoParams p;
  TessvetoFiles f;
  TessvetoLists l;
  TessvetoWork w;
  ModuleStatus s;
  // Zeroed here so that the destructor hands Release_TwoPlane a defined record even when set_up
  // was never called or stopped early.
  TwoPlaneRecord planes{};
  PlanesRun(const std::string& frame, const std::string& map) {
    tessveto_init_const(&p, &f, &l, &s);
    p.outlier_given = 1;
    l.frames = {frame};
    l.outliers = {map};
    // The same path stands in l.outliers and in w.map, so the list entry and the current map
    // agree.
    w.map = map;
  }
  ~PlanesRun() { Release_TwoPlane(&planes); }
  // Kept out of the constructor so that a test can first change p or l, as corner_x does with
  // redefine_pointing and the dual test with dual_given. Index 0 is the only frame in the list.
  void set_up() { setup_planes(&p, &s, &f, &w, &l, &planes, 0); }
};

// The pixels are all 0, since the geometry tests depend on the header cards alone.
void write_map(const std::string& path, FrameDescription map) {
  skyweave::synth::write_float_image(path, map,
                                     std::vector<float>(static_cast<std::size_t>(map.nx * map.ny)));
}

// Replaces the map's REFINED card (the fixture writes REFINED = 0), or
// drops it when value < 0.
FrameDescription with_refined(FrameDescription map, int value) {
  // The fixture's own card has to go first, or the header would hold two REFINED cards. The map is
  // taken by value, so the caller's description stays as it was.
  map.omit_keywords.push_back("REFINED");
  if (value >= 0) map.extra_cards.push_back(fits_card("REFINED", value));
  return map;
}

// Sends map pixel corners to the frame by two routes, the prepared transform and WCSTools followed
// by the fixture's inverse SIP, and compares the positions.
TEST(TessvetoGeometry, MapCornersLandWhereWcstoolsAndTheInverseSipPutThem) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 50;
  frame.ny = 40;
  frame.crota2 = 10.0;
  skyweave::synth::set_frame_sip(frame, 3, 2.0, 4, 5);
  skyweave::synth::write_frame(dir.file("frame.fits"), frame);
  const FrameDescription grid = skyweave::synth::grf_grid(120, 120, 1.0, 30.0);
  // The map is cut from the grid at column 30 and row 35, which are the offsets expected in w
  // after the set-up.
  const FrameDescription map = skyweave::synth::regridded_frame(grid, 30, 35, 60, 55);
  write_map(dir.file("dev.fits"), map);
  PlanesRun run(dir.file("frame.fits"), dir.file("dev.fits"));
  run.set_up();
  ASSERT_EQ(run.s.code, 0);
  EXPECT_EQ(run.p.frame_nx, 50);
  EXPECT_EQ(run.p.frame_ny, 40);
  EXPECT_EQ(run.w.map_offset_x, 30);
  EXPECT_EQ(run.w.map_offset_y, 35);
  const skyweave::WcsPtr map_wcs = skyweave::synth::frame_wcs(map);
  const skyweave::WcsPtr frame_wcs = skyweave::synth::frame_wcs(frame);
  // The fixture's inverse SIP is itself only good to its residual, so that much difference is
  // allowed, plus a little for rounding.
  const double tolerance = frame.sip->inverse_residual_px + 1e-6;
  int on_frame = 0;
  // Samples 10 rows and 9 columns, thus 90 pixels and 180 corners.
  for (int i = 0; i < 55; i += 6) {
    for (int j = 0; j < 60; j += 7) {
      // FITS puts pixel centres on whole numbers from 1, so the pixel with zero-based index j
      // reaches from j + 0.5 to j + 1.5. Its two opposite corners are tested.
      for (const auto& corner : {std::pair<double, double>{j + 0.5, i + 0.5},
                                 std::pair<double, double>{j + 1.5, i + 1.5}}) {
        double x1 = 0, y1 = 0;
        const int result =
            plane2_to_plane1_transform(corner.first, corner.second, &x1, &y1, &run.planes);
        // A corner off the frame still has a position to compare; only one that cannot be mapped
        // is an error here.
        ASSERT_TRUE(result == kTwoPlaneOnImage || result == kTwoPlaneOffImage);
        on_frame += result == kTwoPlaneOnImage;
        double ra = 0, dec = 0, x = 0, y = 0, u = 0, v = 0;
        int offscale = 0;
        pix2wcs(map_wcs.get(), corner.first, corner.second, &ra, &dec);
        wcs2pix(frame_wcs.get(), ra, dec, &x, &y, &offscale);
        skyweave::synth::sip_reverse(*frame.sip, x, y, &u, &v);
        EXPECT_NEAR(x1, u, tolerance) << j << " " << i;
        EXPECT_NEAR(y1, v, tolerance) << j << " " << i;
      }
    }
  }
  // Guards against a set-up in which nearly all sampled corners miss the frame and the comparison
  // says little about it.
  EXPECT_GT(on_frame, 20);
}

// The frame position of one map corner under a set-up of frame and map.
double corner_x(const std::string& frame, const std::string& map, int redefine, int* code) {
  PlanesRun run(frame, map);
  // Must come before set_up, which is where the pointing is chosen.
  run.p.redefine_pointing = redefine;
  run.set_up();
  *code = run.s.code;
  double x1 = 0, y1 = 0;
  // The maps used with this helper are 60 x 60 and span 0.5 to 60.5, so (30.5, 30.5) is their
  // centre. After a failed set-up the transform is not used and 0 is returned, so callers have to
  // look at code.
  if (run.s.code == 0) plane2_to_plane1_transform(30.5, 30.5, &x1, &y1, &run.planes);
  return x1;
}

TEST(TessvetoGeometry, PointingFollowsRefinedByValueAndTheRedefineFlag) {
  TempDir dir;
  FrameDescription plain;
  plain.nx = 40;
  plain.ny = 40;
  plain.form = skyweave::synth::LinearForm::kCdeltCrota;
  FrameDescription shifted = plain;
  // shifted carries in its own pointing the RA that refinable offers only through RARFND. A run
  // that follows the refined keywords must therefore land where shifted lands.
  shifted.ra = 150.01;
  FrameDescription refinable = plain;
  refinable.extra_cards = {fits_card("RARFND", 150.01), fits_card("DECRFND", 2.0),
                           fits_card("CT2RFND", 0.0)};
  skyweave::synth::write_frame(dir.file("plain.fits"), plain);
  skyweave::synth::write_frame(dir.file("shifted.fits"), shifted);
  skyweave::synth::write_frame(dir.file("refinable.fits"), refinable);
  const FrameDescription grid = skyweave::synth::grf_grid(100, 100);
  const FrameDescription map = skyweave::synth::regridded_frame(grid, 20, 20, 60, 60);
  // The value -1 writes a map with no REFINED card at all.
  for (int refined : {-1, 0, 1}) {
    write_map(dir.file("map" + std::to_string(refined) + ".fits"), with_refined(map, refined));
  }
  int code = 0;
  // These two positions are the only permitted answers for the twelve combinations below.
  const double own = corner_x(dir.file("plain.fits"), dir.file("map-1.fits"), 0, &code);
  const double refined_x = corner_x(dir.file("shifted.fits"), dir.file("map-1.fits"), 0, &code);
  // The answers must lie far apart compared with the 1e-6 tolerance, or the loop could not tell
  // them from each other.
  ASSERT_GT(std::fabs(own - refined_x), 10.0);  // 0.01 deg of RA is 36 px
  for (int refined : {-1, 0, 1}) {
    for (bool keywords : {false, true}) {
      for (int redefine : {0, 1}) {
        SCOPED_TRACE("REFINED " + std::to_string(refined) + " keywords " +
                     std::to_string(keywords) + " redefine " + std::to_string(redefine));
        const double x =
            corner_x(dir.file(keywords ? "refinable.fits" : "plain.fits"),
                     dir.file("map" + std::to_string(refined) + ".fits"), redefine, &code);
        ASSERT_EQ(code, 0);
        // The keywords are necessary, and then either flag is enough. REFINED 0 with redefine 1
        // gives the refined position when the keywords exist, while REFINED 1 on the plain frame
        // keeps its own.
        const bool uses_refined = keywords && (refined == 1 || redefine == 1);
        EXPECT_NEAR(x, uses_refined ? refined_x : own, 1e-6);
      }
    }
  }
  // A map with REST_RA and REST_DEC moves the frame so that the target,
  // at RA_REF/DEC_REF in the frame, keeps its rest position.
  FrameDescription target = plain;
  // The target stands at RA 149.99 in the frame and at 150.0 at rest, so the frame moves by +0.01
  // degrees, the same step as in shifted. The declinations are equal and add nothing.
  target.extra_cards = {fits_card("RA_REF", 149.99), fits_card("DEC_REF", 2.0)};
  skyweave::synth::write_frame(dir.file("target.fits"), target);
  FrameDescription mover = with_refined(map, -1);
  mover.extra_cards.push_back(fits_card("REST_RA", 150.0));
  mover.extra_cards.push_back(fits_card("REST_DEC", 2.0));
  write_map(dir.file("mover.fits"), mover);
  EXPECT_NEAR(corner_x(dir.file("target.fits"), dir.file("mover.fits"), 0, &code), refined_x, 1e-6);
  EXPECT_EQ(code, 0);
}

TEST(TessvetoGeometry, DualMapMustCarryTheSamePointingFlags) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 30;
  frame.ny = 30;
  skyweave::synth::write_frame(dir.file("frame.fits"), frame);
  const FrameDescription grid = skyweave::synth::grf_grid(80, 80);
  FrameDescription mover = skyweave::synth::regridded_frame(grid, 10, 10, 50, 50);
  // Copied before the rest position is added to mover, so the two maps differ in those cards
  // alone.
  FrameDescription still = mover;
  mover.extra_cards.push_back(fits_card("REST_RA", 150.0));
  mover.extra_cards.push_back(fits_card("REST_DEC", 2.0));
  write_map(dir.file("mover.fits"), mover);
  write_map(dir.file("still.fits"), still);
  write_map(dir.file("refined1.fits"), with_refined(still, 1));
  write_map(dir.file("absent.fits"), with_refined(still, -1));
  struct Row {
    const char* map;
    const char* dual;
    int code;
  };
  const Row rows[] = {
      {"mover.fits", "still.fits", 0x140021},  // REST_RA on one map only
      {"mover.fits", "mover.fits", 0},
      {"refined1.fits", "still.fits", 0x140021},  // REFINED 1 against 0
      {"still.fits", "absent.fits", 0},           // REFINED 0 and absent agree
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.map) + " " + row.dual);
    // The first name of a row is the deviation map and the second the dual map; both go in before
    // set_up, which makes the comparison.
    PlanesRun run(dir.file("frame.fits"), dir.file(row.map));
    run.p.dual_given = 1;
    run.l.duals = {dir.file(row.dual)};
    run.set_up();
    EXPECT_EQ(run.s.code, row.code);
  }
}

TEST(TessvetoGeometry, HeaderWithoutUsableWcsStopsNamingTheFile) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 30;
  frame.ny = 30;
  FrameDescription bare = frame;
  // Without type, reference value, reference pixel and CD matrix the header describes no sky
  // position, while the image itself is still written.
  bare.omit_keywords = {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1",
                        "CRPIX2", "CD1_1",  "CD1_2",  "CD2_1",  "CD2_2"};
  skyweave::synth::write_frame(dir.file("frame.fits"), frame);
  skyweave::synth::write_frame(dir.file("bare.fits"), bare);
  const FrameDescription grid = skyweave::synth::grf_grid(80, 80);
  const FrameDescription map = skyweave::synth::regridded_frame(grid, 10, 10, 50, 50);
  write_map(dir.file("map.fits"), map);
  PlanesRun run(dir.file("bare.fits"), dir.file("map.fits"));
  // Only set_up runs under the capture. Fetching the text ends it, so messages of the checks below
  // reach the console as usual.
  testing::internal::CaptureStdout();
  run.set_up();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.s.code, 0x130008);
  EXPECT_NE(out.find("setup_planes: no usable world coordinates in " + dir.file("bare.fits")),
            std::string::npos)
      << out;
}

// Coverage values of the grid: distinct at every pixel.
float grid_coverage(int x, int y) { return 1.0f + static_cast<float>(x) + 100.0f * y; }

// Fills a tile from grid positions, not tile positions, so each pixel equals the whole map at the
// same place. Grid pixel (20, 10) holds 1 + 20 + 1000 = 1021 in every tile that covers it. These
// are small whole numbers, exact as floats, which allows comparison by equality.
skyweave::synth::TileImage coverage_tile(int x0, int y0, int nx, int ny) {
  skyweave::synth::TileImage t;
  t.x_offset = x0;
  t.y_offset = y0;
  t.nx = nx;
  t.ny = ny;
  t.prodtype = "COVERAGE";
  // Rows are the outer loop, so x varies fastest and pixel (x, y) gets index y * nx + x.
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) t.values.push_back(grid_coverage(x0 + x, y0 + y));
  }
  return t;
}

bool inside(int x, int y, int x0, int y0, int nx, int ny) {
  // The upper limits are exclusive: a tile starting at 20 with width 40 ends at column 59.
  return x >= x0 && x < x0 + nx && y >= y0 && y < y0 + ny;
}

// Two overlapping tiles cut from the coverage map, the earlier one spoilt
// where the later one overlaps it, and gaps; a third tile lies off every map
// and has no pixels on disk at all.
TEST(TessvetoCoverage, TilesGiveTheCoverageMapsValuesUnderEveryMap) {
  TempDir dir;
  const FrameDescription grid = skyweave::synth::grf_grid(60, 50);
  std::vector<float> whole;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 60; ++x) whole.push_back(grid_coverage(x, y));
  }
  skyweave::synth::write_float_image(dir.file("cov.fits"), grid, whole);
  // Tile a covers columns 0 to 34 and rows 0 to 29, tile b columns 20 to 59 and rows 10 to 49.
  // They share columns 20 to 34 and rows 10 to 29.
  skyweave::synth::TileImage a = coverage_tile(0, 0, 35, 30);
  const skyweave::synth::TileImage b = coverage_tile(20, 10, 40, 40);
  for (int y = 10; y < 30; ++y) {
    // If the earlier tile won in the overlap, -1 would appear in the result. The index needs no
    // offset because tile a starts at the grid's origin.
    for (int x = 20; x < 35; ++x) a.values[static_cast<std::size_t>(y * 35 + x)] = -1.0f;
  }
  skyweave::synth::write_tile_image(dir.file("a.fits"), grid, a);
  skyweave::synth::write_tile_image(dir.file("b.fits"), grid, b);
  skyweave::synth::write_tile_image(dir.file("c.fits"), grid, coverage_tile(200, 200, 30, 30));
  // 2880 bytes is one FITS block. Any attempt to read this tile's pixels fails, so a clean status
  // in the loop shows that tiles off the map are skipped.
  std::filesystem::resize_file(dir.file("c.fits"), 2880);  // header only
  struct Place {
    int x0, y0, nx, ny;
  };
  // The first map is the whole grid and the second lies across the overlap. The last two reach
  // gaps: the third is covered only from row 10 on, the fourth only from column 20 on.
  const Place maps[] = {{0, 0, 60, 50}, {10, 5, 30, 30}, {40, 0, 20, 15}, {0, 30, 25, 20}};
  TessvetoParams p;
  TessvetoFiles f;
  TessvetoLists l;
  ModuleStatus s;
  tessveto_init_const(&p, &f, &l, &s);
  p.coverage_given = p.single_coverage = 1;
  l.coverages = {dir.file("a.fits"), dir.file("b.fits"), dir.file("c.fits")};
  TessvetoCoverage from_map;
  TessvetoWork w;
  w.coverage = dir.file("cov.fits");
  std::vector<double> values;
  std::vector<short> mask;
  // Loads the coverage map alone, as no map has been asked for yet. Later calls find from_map set
  // and leave these values in place.
  tessveto_read_data(&values, &mask, &from_map, &w, &p, &s);
  ASSERT_EQ(s.code, 0);
  ASSERT_TRUE(from_map.from_map);
  ASSERT_EQ(w.cov_nx, 60);
  for (const Place& m : maps) {
    SCOPED_TRACE(std::to_string(m.x0) + " " + std::to_string(m.y0));
    write_map(dir.file("map.fits"), skyweave::synth::regridded_frame(grid, m.x0, m.y0, m.nx, m.ny));
    w.map = dir.file("map.fits");
    // Makes the next call load the new map's sizes and offsets into w, which must happen before
    // get_covg_img builds coverage for that map.
    p.map_to_read = 1;
    tessveto_read_data(&values, &mask, &from_map, &w, &p, &s);
    TessvetoCoverage tiles;
    get_covg_img(&l, &w, &p, &s, &tiles);
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(tiles.values.size(), static_cast<std::size_t>(m.nx * m.ny));
    for (int i = 0; i < m.ny; ++i) {
      for (int j = 0; j < m.nx; ++j) {
        // Adding the offsets turns a map pixel into a grid pixel. In the map placed at (10, 5),
        // pixel j = 12, i = 7 is grid pixel (22, 12): index 12 * 60 + 22 = 742 in the whole map
        // and 7 * 30 + 12 = 222 in the tile result. Both must hold 1223, although tile a has -1
        // there.
        const int x = j + w.map_offset_x, y = i + w.map_offset_y;
        const bool covered = inside(x, y, 0, 0, 35, 30) || inside(x, y, 20, 10, 40, 40);
        const float map_value = from_map.values[static_cast<std::size_t>(y * w.cov_nx + x)];
        // Pixels that no tile covers are expected to be 0, not the whole map's value.
        ASSERT_EQ(tiles.values[static_cast<std::size_t>(i * m.nx + j)], covered ? map_value : 0.0f)
            << j << " " << i;
      }
    }
  }
  // A map over the third tile reads its pixels, which fail.
  write_map(dir.file("far.fits"), skyweave::synth::regridded_frame(grid, 195, 195, 10, 10));
  w.map = dir.file("far.fits");
  tessveto_read_data(&values, &mask, &from_map, &w, &p, &s);
  TessvetoCoverage tiles;
  get_covg_img(&l, &w, &p, &s, &tiles);
  EXPECT_EQ(s.code, 0x90012);
}

}  // namespace
