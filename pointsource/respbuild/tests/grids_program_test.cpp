// The grids and the outlier search from the program, with -d: each
// stamp's grid file equals the test's own convolution of the stamp as the
// test itself loads, repairs and scales it, and each coverage file the
// marks of the test's own estimator over its own pixel-scale grids.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pointsource/respbuild/tests/grid_reference.h"
#include "pointsource/respbuild/tests/respbuild_fixtures.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"

namespace {

namespace fs = std::filesystem;
using respbuild_test::StampSpec;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// The test's model of one stamp through the load, the centroid and the
// division by the central sum.
struct Model {
  int w = 0, h = 0;
  std::vector<double> pixels;  // scaled, NaN-free
  double xc = 0, yc = 0;
  int flag = 0;
  std::vector<bool> marks;  // the pixel-scale grid's outlying samples
  respbuild_test::Axis ax, ay;
};

// Repairs the NaNs of a w x h image from its input rings; false when one
// finds no value.
bool repair(std::vector<double>* p, int w, int h) {
  const std::vector<double> in = *p;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      if (!std::isnan(in[i])) continue;
      (*p)[i] = respbuild_test::ring_value(in, w, h, x, y);
      if (std::isnan((*p)[i])) return false;
    }
  }
  return true;
}

std::vector<Model> load(const std::vector<StampSpec>& specs, int smallest) {
  std::vector<Model> models;
  for (const StampSpec& s : specs) {
    Model m;
    m.w = static_cast<int>(s.nx);
    m.h = static_cast<int>(s.ny);
    m.pixels = respbuild_test::stamp_pixels(s);
    EXPECT_TRUE(repair(&m.pixels, m.w, m.h));
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < m.h; ++y) {
      for (int x = 0; x < m.w; ++x) {
        const double v = m.pixels[static_cast<size_t>(y * m.w + x)];
        sum += v;
        sx += (x + 0.5) * v;
        sy += (y + 0.5) * v;
      }
    }
    m.xc = static_cast<float>(sx / sum);
    m.yc = static_cast<float>(sy / sum);
    double central = 0;
    for (int y = m.h / 2 - smallest / 2; y <= m.h / 2 + smallest / 2; ++y)
      for (int x = m.w / 2 - smallest / 2; x <= m.w / 2 + smallest / 2; ++x)
        central += m.pixels[static_cast<size_t>(y * m.w + x)];
    const float f = static_cast<float>(central);
    for (double& v : m.pixels) v = static_cast<float>(static_cast<float>(v) / f);
    models.push_back(m);
  }
  return models;
}

std::vector<double> grid_of(const Model& m, int factor, double alpha = -0.5) {
  const auto ax = respbuild_test::grid_axis(m.w, m.xc, factor);
  const auto ay = respbuild_test::grid_axis(m.h, m.yc, factor);
  return respbuild_test::reference_grid(m.pixels, m.w, m.h, m.xc, m.yc, factor, factor, ax.size,
                                        ay.size, alpha);
}

void expect_grid(const std::string& path, const std::vector<double>& expected) {
  ASSERT_TRUE(fs::exists(path)) << path;
  const auto image = skyweave::synth::read_fits_image(path);
  ASSERT_EQ(image.pixels.size(), expected.size()) << path;
  double peak = 0;
  for (double v : expected) peak = std::max(peak, std::fabs(v));
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_NEAR(image.pixels[k], expected[k], 1e-5 * peak) << path << " sample " << k;
  }
}

ProgramResult run_debug(const TempDir& d, const std::vector<StampSpec>& specs,
                        const skyweave::synth::NamelistItems& items) {
  std::vector<std::string> names;
  for (size_t k = 0; k < specs.size(); ++k) {
    names.push_back("s" + std::to_string(k) + ".fits");
    respbuild_test::write_stamp(d.file(names.back()), specs[k]);
  }
  skyweave::synth::write_list_file(d.file("images.lst"), names);
  skyweave::synth::write_text_file(d.file("run.nl"),
                                   skyweave::synth::class_namelist("RESPBUILD", items));
  return respbuild_test::run(d, {"-n", "run.nl", "-i", "images.lst", "-op", "prf.fits", "-prfXre",
                                 "4", "-prfYre", "4", "-d"});
}

TEST(RespbuildGrids, EachGridIsTheConvolutionOfItsScaledStamp) {
  std::vector<StampSpec> specs(3);
  specs[0].stars = {{10.37, 10.81, 2.0e4, 1.3}};
  specs[1].nx = specs[1].ny = 31;
  specs[1].stars = {{15.62, 14.93, 3.0e4, 1.6}};
  specs[2].stars = {{9.9, 10.2, 1.0e4, 1.1}};
  for (const char* alpha : {"-0.5", "-0.75"}) {
    SCOPED_TRACE(alpha);
    TempDir d;
    // No fit: the centres are the centroids and the scale is the central
    // sum; a window this wide marks no sample.
    const ProgramResult r =
        run_debug(d, specs, {{"Fit_Seed", "-1"}, {"Alpha", alpha}, {"Outlier_Threshold", "1e6"}});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<Model> models = load(specs, 21);
    for (size_t k = 0; k < models.size(); ++k) {
      expect_grid(d.file("prf_" + std::to_string(k + 1) + ".fits"),
                  grid_of(models[k], 4, std::stod(alpha)));
      const auto cov =
          skyweave::synth::read_fits_image(d.file("prf_cov_" + std::to_string(k + 1) + ".fits"));
      for (double c : cov.pixels) ASSERT_EQ(c, 1.0);
    }
  }
}

// The test's own outlier search over its own pixel-scale grids: the marks,
// then the pixels they reject, repaired from their rings.
void search(std::vector<Model>& models, double x, double ratio) {
  int out_x = 0, out_y = 0;
  std::vector<std::vector<double>> grids;
  for (Model& m : models) {
    m.ax = respbuild_test::grid_axis(m.w, m.xc, 1);
    m.ay = respbuild_test::grid_axis(m.h, m.yc, 1);
    grids.push_back(grid_of(m, 1));
    m.marks.assign(grids.back().size(), false);
    out_x = std::max(out_x, m.ax.size);
    out_y = std::max(out_y, m.ay.size);
  }
  double mean = 0.0;
  for (int dy = -(out_y / 2); dy <= out_y / 2; ++dy) {
    for (int dx = -(out_x / 2); dx <= out_x / 2; ++dx) {
      std::vector<double> values;
      std::vector<std::pair<size_t, size_t>> where;
      for (size_t s = 0; s < models.size(); ++s) {
        const Model& m = models[s];
        if (std::abs(dx) > m.ax.size / 2 || std::abs(dy) > m.ay.size / 2) continue;
        const size_t e = static_cast<size_t>((dy + m.ay.size / 2) * m.ax.size + dx + m.ax.size / 2);
        values.push_back(grids[s][e]);
        where.emplace_back(s, e);
      }
      std::vector<bool> marked;
      respbuild_test::reference_marks(values, x, &mean, &marked);
      for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i]) models[where[i].first].marks[where[i].second] = true;
      }
    }
  }
  for (Model& m : models) {
    const int count = static_cast<int>(std::count(m.marks.begin(), m.marks.end(), true));
    if (count > static_cast<int>(std::trunc(m.ax.size * ratio * m.ay.size))) {
      m.flag = 32;
      continue;
    }
    std::vector<double> weight(m.pixels.size(), 0.0);
    const double sx = m.ax.shift, sy = m.ay.shift;
    for (int j = 0; j < m.ay.size; ++j) {
      for (int l = 0; l < m.ax.size; ++l) {
        if (!m.marks[static_cast<size_t>(j * m.ax.size + l)]) continue;
        const int px = m.ax.offset + 1 + l, py = m.ay.offset + 1 + j;
        weight[static_cast<size_t>(py * m.w + px)] += (1 - sx) * (1 - sy);
        weight[static_cast<size_t>((py + 1) * m.w + px)] += (1 - sx) * sy;
        weight[static_cast<size_t>(py * m.w + px + 1)] += sx * (1 - sy);
        weight[static_cast<size_t>((py + 1) * m.w + px + 1)] += sx * sy;
      }
    }
    for (int y = 0; y < m.h; ++y) {
      for (int px = 0; px < m.w; ++px) {
        if (weight[static_cast<size_t>(y * m.w + px)] <= 0.5) continue;
        m.pixels[static_cast<size_t>(y * m.w + px)] = std::nan("");
        if (y >= 8 && y <= 14 && px >= 8 && px <= 14) m.flag = 8;
      }
    }
    if (m.flag == 0 && !repair(&m.pixels, m.w, m.h)) m.flag = -1;
  }
}

TEST(RespbuildGrids, TheOutlierSearchMarksAsTheTestsOwnEstimatorAndRepairs) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> offset(-0.5, 0.5);
  std::vector<StampSpec> specs(10);
  for (size_t k = 0; k < specs.size(); ++k) {
    specs[k].stars = {{10.5 + offset(random), 10.5 + offset(random), 1.0e5, 1.06}};
    specs[k].noise_sigma = 2.0;
    specs[k].noise_seed = 40 + k;
  }
  // A spike of 1 % of the star's flux 4 px from the star, and a wing NaN.
  const int spike_x = static_cast<int>(specs[3].stars[0].x) - 4;
  const int spike_y = static_cast<int>(specs[3].stars[0].y);
  specs[3].stars.push_back({spike_x + 0.5, spike_y + 0.5, 1.0e3, 0.05});
  specs[8].nans = {{3, 16}};
  TempDir d;
  const ProgramResult r = run_debug(d, specs, {{"Fit_Seed", "-1"}, {"Max_Ratio_Outliers", "0.5"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::vector<Model> models = load(specs, 21);
  // The spiked pixel as the test loads it: the ring value it will take.
  const std::vector<double> before_search = models[3].pixels;
  search(models, 3.0, 0.5);
  for (size_t k = 0; k < models.size(); ++k) {
    SCOPED_TRACE(k);
    const auto cov =
        skyweave::synth::read_fits_image(d.file("prf_cov_" + std::to_string(k + 1) + ".fits"));
    ASSERT_EQ(cov.pixels.size(), models[k].marks.size());
    for (size_t e = 0; e < cov.pixels.size(); ++e) {
      ASSERT_EQ(cov.pixels[e], models[k].marks[e] ? 0.0 : 1.0) << e;
    }
    const std::string grid = d.file("prf_" + std::to_string(k + 1) + ".fits");
    if (models[k].flag != 0) {
      EXPECT_FALSE(fs::exists(grid));
      continue;
    }
    expect_grid(grid, grid_of(models[k], 4));
  }
  // The spiked stamp and the one repaired at load are used (about half of
  // these faint-winged stamps lose a centre-box pixel to the wing marks:
  // flag 8), the spike rejected and repaired from its ring.
  ASSERT_EQ(models[3].flag, 0);
  const double spiked = before_search[static_cast<size_t>(spike_y * 21 + spike_x)];
  const double repaired = models[3].pixels[static_cast<size_t>(spike_y * 21 + spike_x)];
  EXPECT_GT(spiked, 5.0 * repaired);
  EXPECT_NE(r.output.find("image 3 has "), std::string::npos) << r.output;
  EXPECT_EQ(models[8].flag, 0);
}

TEST(RespbuildGrids, AStarOnePixelFromAnEdgeHasNoGrid) {
  std::vector<StampSpec> specs(3);
  specs[0].stars = {{10.5, 10.5, 1.0e4, 1.2}};
  specs[1].stars = {{0.6, 10.5, 1.0e4, 0.4}};
  specs[2].stars = {{10.2, 10.7, 1.0e4, 1.2}};
  TempDir d;
  const ProgramResult r = run_debug(d, specs, {{"Fit_Seed", "-1"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(fs::exists(d.file("prf_1.fits")));
  EXPECT_FALSE(fs::exists(d.file("prf_2.fits")));
  EXPECT_FALSE(fs::exists(d.file("prf_cov_2.fits")));
  EXPECT_TRUE(fs::exists(d.file("prf_3.fits")));
}

}  // namespace
