// starfit at the end of the mosaic road: the three input modes give the
// same rows, "tile_map" opens each frame at most once per tile visit,
// and the whole program's photometry and astrometry meet their goals
// against the truth and the Cramer-Rao bound; the signal-to-noise column
// is the same from the noise mosaic and from the uncertainty tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "starfit/tests/starfit_road.h"
#include "synth/text_files.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using starfit_road::Road;
using starfit_road::Row;

class StarfitRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    road_ = std::make_unique<Road>();
    // image_list and tile_link: SNR from the noise and coverage mosaics;
    // tile_map: from the uncertainty and coverage tiles.
    for (const char* mode : {"image_list", "tile_link"}) {
      auto items =
          starfit_road::starfit_items(*road_, mode, road_->dir.file(std::string(mode) + ".tbl"));
      items.push_back({"NoiseFilename", road_->noise_mosaic});
      items.push_back({"CoverageMap_Filename", road_->coverage_mosaic});
      const auto r = starfit_road::run_starfit(*road_, items, mode);
      EXPECT_EQ(r.exit_status, 0) << mode << "\n" << r.output.substr(0, 4000);
      if (std::string(mode) == "image_list") output_ = r.output;
    }
    auto items = starfit_road::starfit_items(*road_, "tile_map", road_->dir.file("tile_map.tbl"));
    items.push_back({"NoiseFilenameList", road_->noise_tiles});
    items.push_back({"TileCovList_Filename", road_->coverage_tiles});
    tile_map_status_ = starfit_road::run_starfit_counting_opens(*road_, items, "tile_map", &opens_);
    rows_ = starfit_road::read_rows(road_->dir.file("image_list.tbl"));
  }
  static void TearDownTestSuite() { road_.reset(); }

  static std::unique_ptr<Road> road_;
  static std::vector<Row> rows_;
  static std::string output_;
  static int tile_map_status_;
  static long long opens_;
};

std::unique_ptr<Road> StarfitRoad::road_;
std::vector<Row> StarfitRoad::rows_;
std::string StarfitRoad::output_;
int StarfitRoad::tile_map_status_ = -1;
long long StarfitRoad::opens_ = -1;

// The first row of `actual` that differs from `expected`, or -1.
int first_difference(const std::vector<std::vector<std::string>>& actual,
                     const std::vector<std::vector<std::string>>& expected) {
  for (size_t r = 0; r < std::max(actual.size(), expected.size()); ++r) {
    if (r >= actual.size() || r >= expected.size() || actual[r] != expected[r]) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

// The three modes, and the SNR column from the noise mosaic (image_list,
// tile_link) and from the uncertainty tiles (tile_map): every cell equal.
TEST_F(StarfitRoad, TheThreeInputModesGiveIdenticalRows) {
  const auto cells = [&](const std::string& name) {
    return skyweave::testing::read_tarn_cells(road_->dir.file(name));
  };
  ASSERT_EQ(tile_map_status_, 0);
  const auto expected = cells("image_list.tbl");
  ASSERT_EQ(expected.rows.size(), road_->rows.size());
  ASSERT_NE(std::find(expected.names.begin(), expected.names.end(), "SNR"), expected.names.end());
  for (const char* name : {"tile_link.tbl", "tile_map.tbl"}) {
    const auto actual = cells(name);
    EXPECT_EQ(actual.names, expected.names) << name;
    EXPECT_EQ(first_difference(actual.rows, expected.rows), -1) << name;
  }
}

TEST_F(StarfitRoad, TileMapOpensEachFrameAtMostOncePerTileVisit) {
  ASSERT_EQ(tile_map_status_, 0);
  // Every tile visit may open its map line's frames and their
  // uncertainty images; the run also opens the first frame twice (its
  // units, the detector centre of the noise box), the PRF image, and
  // every noise and coverage tile once.
  std::set<int> visited;
  for (const auto& r : road_->rows) visited.insert(r.tile);
  long long budget = 3;
  for (int tile : visited) {
    budget += 2 * road_->tile_frame_counts.at(static_cast<size_t>(tile - 1));
  }
  budget += 2 * static_cast<long long>(road_->tile_frame_counts.size());
  std::printf("tile_map: %zu tile visits, %lld FITS opens, budget %lld\n", visited.size(), opens_,
              budget);
  EXPECT_GT(opens_, 0);
  EXPECT_LE(opens_, budget);
}

// The 0-based frames whose pixel holding detection `r` lies in the frame:
// for a star's detection its frame position moved by the detection's
// offset from the truth (the frames are within a few degrees of the
// GRF's orientation at its pixel scale, and every star lies far inside
// or far outside each frame); else through libwcs and the frames' SIP.
std::vector<int> frames_holding(const Road& road, const skyweave::synth::DetectionRow& r) {
  if (r.srcid == road.off_frame_srcid) {
    return skyweave::synth::field_frames_containing(road.field, r.x, r.y, 0);
  }
  const auto& truth = road.field.stars[static_cast<size_t>(r.srcid - 1)];
  std::vector<int> inside;
  for (size_t k = 0; k < road.field.frames.size(); ++k) {
    const auto& f = road.field.frames[k];
    const auto& s = f.stars[static_cast<size_t>(r.srcid - 1)];
    const double px = std::floor(s.x + r.x - truth.grf_x - 0.5);
    const double py = std::floor(s.y + r.y - truth.grf_y - 0.5);
    if (px >= 0 && px <= f.nx - 1 && py >= 0 && py <= f.ny - 1)
      inside.push_back(static_cast<int>(k));
  }
  return inside;
}

// tilelink's map lists, for every detection, the frames (image-list
// positions, ascending) whose pixel holding it lies in the frame.
TEST_F(StarfitRoad, TilelinkMapListsTheFramesHoldingEachDetection) {
  std::vector<int> position(road_->geometry_frames.size());
  for (size_t p = 0; p < position.size(); ++p) {
    position[static_cast<size_t>(road_->geometry_frames[p])] = static_cast<int>(p) + 1;
  }
  std::string expected;
  for (const auto& r : road_->rows) {
    std::vector<int> frames;
    for (int k : frames_holding(*road_, r)) {
      frames.push_back(position[static_cast<size_t>(k)]);
    }
    std::sort(frames.begin(), frames.end());
    expected += std::to_string(r.srcid) + "," + std::to_string(r.tile) + "," +
                std::to_string(frames.size());
    for (int f : frames) expected += "," + std::to_string(f);
    expected += "\n";
  }
  const std::string map = skyweave::synth::read_text_file(road_->detection_map);
  const std::string header = "Detection#,Tile#,#Images,Image_indices\n";
  const size_t at = map.find(header);
  ASSERT_NE(at, std::string::npos) << map.substr(0, 500);
  EXPECT_EQ(map.substr(at + header.size()), expected);
}

// --- Photometry and astrometry against the truth -------------------------

double pixel_share(double d, double w) {
  return 0.5 * (std::erf((d + 0.5) / w) - std::erf((d - 0.5) / w));
}
// d/dd of pixel_share.
double pixel_share_slope(double d, double w) {
  const double a = (d + 0.5) / w, b = (d - 0.5) / w;
  return (std::exp(-a * a) - std::exp(-b * b)) / (w * std::sqrt(M_PI));
}

// The Cramer-Rao bound of flux and position of one star: the Fisher
// matrix of (flux, x, y) over the 7 x 7 fitting area around the pixel
// nearest the star in every frame, white noise of the uncertainty images.
struct Bound {
  double flux = 0.0, x = 0.0, y = 0.0;
};
Bound cramer_rao(const Road& road, size_t star) {
  const double w = std::sqrt(2.0) * road.spec.sigma_px;
  const double var = road.spec.noise_sigma * road.spec.noise_sigma;
  double m[3][3] = {};
  for (const auto& frame : road.field.frames) {
    const auto& s = frame.stars[star];
    const long cx = std::lround(s.x), cy = std::lround(s.y);
    for (long py = cy - 3; py <= cy + 3; ++py) {
      for (long px = cx - 3; px <= cx + 3; ++px) {
        const double ex = pixel_share(px - s.x, w), ey = pixel_share(py - s.y, w);
        const double g[3] = {ex * ey, -s.flux * pixel_share_slope(px - s.x, w) * ey,
                             -s.flux * ex * pixel_share_slope(py - s.y, w)};
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) m[i][j] += g[i] * g[j] / var;
        }
      }
    }
  }
  // The diagonal of the inverse by cofactors.
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Bound b;
  b.flux = std::sqrt((m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det);
  b.x = std::sqrt((m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det);
  b.y = std::sqrt((m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det);
  return b;
}

// Surface brightness in MJy/sr times the frames' pixel solid angle, in uJy.
double microjansky_per_unit(const Road& road) {
  const auto cd = skyweave::synth::frame_cd_matrix(road.field.frames[0]);
  const double area_deg2 = std::fabs(cd[0] * cd[3] - cd[1] * cd[2]);
  return 1e12 * area_deg2 * (M_PI / 180.0) * (M_PI / 180.0);
}

// The frames' recorded inverse-fit residual, rms over the frames [px].
double inverse_residual(const Road& road) {
  double sum = 0.0;
  for (const auto& f : road.field.frames) {
    const double r = f.sip ? f.sip->inverse_residual_px : 0.0;
    sum += r * r;
  }
  return std::sqrt(sum / road.field.frames.size());
}

double rms(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s / v.size());
}
double mean(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s / v.size();
}
double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Ranks (0-based, no ties expected) and their Pearson correlation.
double rank_correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const auto ranks = [](const std::vector<double>& v) {
    std::vector<size_t> order(v.size());
    for (size_t i = 0; i < v.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t p, size_t q) { return v[p] < v[q]; });
    std::vector<double> r(v.size());
    for (size_t i = 0; i < order.size(); ++i) r[order[i]] = static_cast<double>(i);
    return r;
  };
  const std::vector<double> ra = ranks(a), rb = ranks(b);
  const double m = (a.size() - 1) / 2.0;
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    sab += (ra[i] - m) * (rb[i] - m);
    saa += (ra[i] - m) * (ra[i] - m);
    sbb += (rb[i] - m) * (rb[i] - m);
  }
  return sab / std::sqrt(saa * sbb);
}

// The differences of every isolated fitted star from the truth, plain and
// over the bound or the table's uncertainty.
struct Residuals {
  std::vector<double> ratio_bright, flux_over_bound, flux_pull;
  std::vector<double> x_over_bound, y_over_bound, x_pull, y_pull, ra_pull, dec_pull;
  std::vector<double> snr, flux;
  double ra_dec_product = 0.0, delta_rad_sum = 0.0;
  int fitted = 0, failed = 0;
};

void add_sky(const Road& road, const Row& row, size_t star, double residual, Residuals* r) {
  const auto& s = road.field.stars[star];
  const double cos_dec = std::cos(s.dec * M_PI / 180.0);
  const double d_ra = (row.d("RA") - s.ra) * cos_dec, d_dec = row.d("Dec") - s.dec;
  const double res_deg = residual / 3600.0;  // 1" frame pixels
  r->ra_pull.push_back(d_ra / std::hypot(row.d("delta_RA"), res_deg));
  r->dec_pull.push_back(d_dec / std::hypot(row.d("delta_Dec"), res_deg));
  r->ra_dec_product += d_ra * d_dec;
  r->delta_rad_sum += row.d("delta_RAD") * std::fabs(row.d("delta_RAD"));
}

Residuals residuals(const Road& road, const std::vector<Row>& rows) {
  const double conv = microjansky_per_unit(road), residual = inverse_residual(road);
  Residuals r;
  for (const Row& row : rows) {
    const int id = row.i("detid");
    if (id == road.off_frame_srcid || id == road.blend_srcids[0] || id == road.blend_srcids[1]) {
      continue;
    }
    if (row.i("status") <= 0) {
      ++r.failed;
      continue;
    }
    ++r.fitted;
    const size_t star = static_cast<size_t>(id - 1);
    const auto& s = road.field.stars[star];
    const Bound b = cramer_rao(road, star);
    const double f_true = s.flux * conv;
    if (s.flux / b.flux > 50.0) r.ratio_bright.push_back(row.d("flux") / f_true);
    r.flux_over_bound.push_back((row.d("flux") - f_true) / (b.flux * conv));
    r.flux_pull.push_back((row.d("flux") - f_true) / row.d("delta_flux"));
    const double bx = std::hypot(b.x, residual), by = std::hypot(b.y, residual);
    r.x_over_bound.push_back((row.d("x") - s.grf_x) / bx);
    r.y_over_bound.push_back((row.d("y") - s.grf_y) / by);
    r.x_pull.push_back((row.d("x") - s.grf_x) / std::hypot(row.d("delta_x"), residual));
    r.y_pull.push_back((row.d("y") - s.grf_y) / std::hypot(row.d("delta_y"), residual));
    add_sky(road, row, star, residual, &r);
    r.snr.push_back(row.d("SNR"));
    r.flux.push_back(row.d("flux"));
  }
  return r;
}

TEST_F(StarfitRoad, PhotometryAndAstrometryMeetTheirGoals) {
  const auto keywords = skyweave::testing::read_tarn_keywords(road_->dir.file("image_list.tbl"));
  EXPECT_NEAR(std::stod(keywords.at("Conversion Factor")) / microjansky_per_unit(*road_), 1.0,
              1e-6);
  const Residuals r = residuals(*road_, rows_);
  std::printf(
      "fitted %d, failed %d; %zu at SNR > 50: median flux ratio %.5f\n"
      "flux: rms over bound %.3f, pull width %.3f\n"
      "x, y: mean over bound %.3f %.3f, pull widths %.3f %.3f (inverse residual %.4f px)\n"
      "RA, Dec pull widths %.3f %.3f; RA-Dec covariance %.3e, delta_RAD sign sum %.3e\n",
      r.fitted, r.failed, r.ratio_bright.size(), median(r.ratio_bright), rms(r.flux_over_bound),
      rms(r.flux_pull), mean(r.x_over_bound), mean(r.y_over_bound), rms(r.x_pull), rms(r.y_pull),
      inverse_residual(*road_), rms(r.ra_pull), rms(r.dec_pull), r.ra_dec_product, r.delta_rad_sum);
  EXPECT_GE(r.fitted, 140);
  EXPECT_NEAR(median(r.ratio_bright), 1.0, 0.002);
  EXPECT_NEAR(rms(r.flux_over_bound), 1.0, 0.15);
  EXPECT_NEAR(rms(r.flux_pull), 1.0, 0.1);
  EXPECT_LT(std::fabs(mean(r.x_over_bound)), 0.1);
  EXPECT_LT(std::fabs(mean(r.y_over_bound)), 0.1);
  EXPECT_NEAR(rms(r.x_pull), 1.0, 0.15);
  EXPECT_NEAR(rms(r.y_pull), 1.0, 0.15);
  EXPECT_NEAR(rms(r.ra_pull), 1.0, 0.15);
  EXPECT_NEAR(rms(r.dec_pull), 1.0, 0.15);
  EXPECT_GT(r.ra_dec_product * r.delta_rad_sum, 0.0);
  // The signal-to-noise column: positive for every fitted star, rising with flux.
  for (double snr : r.snr) EXPECT_GT(snr, 0.0);
  EXPECT_GE(rank_correlation(r.snr, r.flux), 0.95);
}

TEST_F(StarfitRoad, TheOffFrameDetectionAndTheBlend) {
  int blend_rows = 0;
  for (const Row& row : rows_) {
    const int id = row.i("detid");
    if (id == road_->off_frame_srcid) {
      EXPECT_EQ(row.i("status"), 0);
      EXPECT_NEAR(row.d("flux"), -9.99, 1e-6);
      // The bad value -9.99 in the SNR column's "%5.1f".
      EXPECT_EQ(row.cells.at("SNR"), "-10.0");
    }
    if (id == road_->blend_srcids[0] || id == road_->blend_srcids[1]) {
      ++blend_rows;
      EXPECT_EQ(row.cells.at("deblend"), "P") << id;
      EXPECT_GT(row.i("status"), 0) << id;
    }
  }
  EXPECT_EQ(blend_rows, 2);
  EXPECT_NE(output_.find("WARNING: there are no images left to fit for detection # " +
                         std::to_string(road_->off_frame_srcid)),
            std::string::npos);
}

}  // namespace
