// The PRF table: PSF integration, normalisation, region lookups, noise
// figures, variance PRFs and the errors of loading, each value computed
// here from the table's definition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/descriptors.h"
#include "starfit/prf_readers.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/prf_maps.h"

namespace {

using pixcore_test::captured_stdout;
using skyweave::synth::write_prf_map;
using starfit::PRF_ARRAY;
using starfit_test::gaussian;

class PrfTable : public starfit_test::StarfitTest {
 protected:
  // A table as starfit builds it (errors fatal), parsed from the namelist
  // items and loaded from the map by the mode's reader.
  std::unique_ptr<PRF_ARRAY> load(const std::vector<std::string>& items, bool psf = false) {
    run_with(items);
    auto table =
        std::make_unique<PRF_ARRAY>(starfit::PRFResampleXLabel, starfit::PRFResampleYLabel,
                                    starfit::NormalizationRadiusLabel, pixcore::kOptionalFatal);
    table->Parse();
    if (psf) {
      starfit::Read_PSF(*table);
    } else {
      starfit::Read_PRF(*table);
    }
    return table;
  }

  // Map keyword lines: n images named by `prefix`1.., a detector of nx x ny.
  static std::vector<std::string> map_keys(const std::string& count_key, const std::string& prefix,
                                           const std::vector<std::string>& files, int nx, int ny) {
    std::vector<std::string> lines = {"\\int " + count_key + " = " + std::to_string(files.size()),
                                      "\\int ImageX = " + std::to_string(nx),
                                      "\\int ImageY = " + std::to_string(ny)};
    for (size_t i = 0; i < files.size(); ++i) {
      lines.push_back("\\char " + prefix + std::to_string(i + 1) + " = " + files[i]);
    }
    return lines;
  }

  static std::vector<std::string> factors(int rx, int ry) {
    return {"PRF_ResampleX_Factor = " + std::to_string(rx),
            "PRF_ResampleY_Factor = " + std::to_string(ry)};
  }
};

std::vector<std::string> with(std::vector<std::string> items,
                              const std::vector<std::string>& more) {
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

// The PSF integrated over the detector pixel centred (du, dv) samples from
// the PSF centre, written out for odd resample factors: the samples whose
// offsets from the centre lie within r/2 of (du, dv).
double pixel_integral(const std::vector<double>& psf, int nx, int ny, int du, int dv, int rx,
                      int ry) {
  double sum = 0.0;
  for (int v = 0; v < ny; ++v) {
    for (int u = 0; u < nx; ++u) {
      if (std::abs(u - nx / 2 - du) <= rx / 2 && std::abs(v - ny / 2 - dv) <= ry / 2) {
        sum += psf[static_cast<size_t>(v) * nx + u];
      }
    }
  }
  return sum;
}

TEST_F(PrfTable, PsfModeIntegratesInTheFramesOrientation) {
  struct Case {
    int nx, ny;
  };
  const int rx = 3, ry = 5;
  for (const Case c : {Case{23, 31}, Case{24, 30}}) {
    SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
    // Light to +x and -y of the centre, and a faint pedestal.
    std::vector<double> psf = gaussian(c.nx, c.ny, c.nx / 2 + 4.3, c.ny / 2 - 2.1, 2.5, 3.5);
    for (double& v : psf) v += 0.01;
    double total = 0.0;
    for (double v : psf) total += v;
    const std::string file = image("psf.fits", c.nx, c.ny, psf);
    const std::string map =
        write_prf_map(dir, "psfmap.tbl", map_keys("Number_PSF", "PSF_Filename_", {file}, 64, 64),
                      {{1, 64, 64, 1, 1}});
    auto table = load(with({"PSF_Map = " + map}, factors(rx, ry)), true);
    const int sx = 2 * (c.nx / 2 - rx / 2) + 1;
    const int sy = 2 * (c.ny / 2 - ry / 2) + 1;
    ASSERT_EQ(table->getX(), sx);
    ASSERT_EQ(table->getY(), sy);
    const double* prf = table->getArray(10, 10);
    ASSERT_NE(prf, nullptr);
    double moment_x = 0.0, moment_y = 0.0, sum = 0.0;
    for (int i = 0; i < sy; ++i) {
      for (int l = 0; l < sx; ++l) {
        const double expected =
            pixel_integral(psf, c.nx, c.ny, l - sx / 2, i - sy / 2, rx, ry) / total;
        const double got = prf[static_cast<size_t>(i) * sx + l];
        ASSERT_NEAR(got, expected, 1e-6) << "sample " << l << "," << i;
        moment_x += (l - sx / 2) * got;
        moment_y += (i - sy / 2) * got;
        sum += got;
      }
    }
    // A model samples the PRF at sx/2 + r*(pixel - source): the light must
    // stay on the side where the PSF has it.
    EXPECT_GT(moment_x / sum, 1.0);
    EXPECT_LT(moment_y / sum, -0.5);
  }
}

TEST_F(PrfTable, NormalizeMakesTheCentreGridWithinTheRadiusSumToOne) {
  const int n = 21, r = 5;  // centre grid: samples 0, 5, 10, 15, 20 of each axis
  std::vector<double> raw = gaussian(n, n, 9.6, 10.7, 3.0, 4.0);
  for (double& v : raw) v = static_cast<float>(v + 0.001);  // as the float image holds it
  std::vector<double> negative = raw;
  for (double& v : negative) v = -v;
  negative[1] = 0.5;  // one positive sample off the centre grid: loaded, grid sum negative
  const std::string map =
      write_prf_map(dir, "map.tbl",
                    map_keys("Number_PRF", "PRF_Filename_",
                             {image("a.fits", n, n, raw), image("b.fits", n, n, negative)}, 64, 64),
                    {{1, 32, 64, 1, 1}, {2, 32, 64, 33, 1}});
  // Radius 10 samples: the grid samples 10 away on an axis lie exactly on it.
  for (const double radius : {-1.0, 10.0}) {
    SCOPED_TRACE(radius);
    std::vector<std::string> items = with({"PRF_Map = " + map}, factors(r, r));
    if (radius > 0) items.push_back("Normalization_Radius = 10");
    auto table = load(items);
    const double r2 = radius > 0 ? radius * radius : 1e300;
    double raw_sum = 0.0, normalised_sum = 0.0;
    const double* prf = table->getArray(10, 10);
    for (int y = 0; y < n; y += r) {
      for (int x = 0; x < n; x += r) {
        const double dx = x - 10, dy = y - 10;
        if (dx * dx + dy * dy >= r2) continue;
        raw_sum += raw[static_cast<size_t>(y) * n + x];
        normalised_sum += prf[static_cast<size_t>(y) * n + x];
      }
    }
    EXPECT_NEAR(normalised_sum, 1.0, 1e-12);
    EXPECT_NEAR(prf[3 * n + 7], raw[3 * n + 7] / raw_sum, 1e-15);  // every sample is divided
    // A PRF whose grid sum is not positive is left as it is.
    EXPECT_EQ(table->getArray(40, 10)[3 * n + 7], negative[3 * n + 7]);
  }
}

// Which test PRF a sample array is: PRF k has its centre 10k times its corner.
int prf_number(const double* prf, int n) {
  return prf == nullptr ? 0 : static_cast<int>(std::lround(prf[n * n / 2] / prf[0] / 10.0));
}

TEST_F(PrfTable, LookupsClampAndTakeTheFirstPrfOfTheirRegion) {
  const int n = 5;
  std::vector<std::string> files;
  for (int k = 1; k <= 3; ++k) {
    std::vector<double> pixels(n * n, 1.0);
    pixels[n * n / 2] = 10.0 * k;
    files.push_back(image("p" + std::to_string(k) + ".fits", n, n, pixels));
  }
  // Detector 256 x 128: PRF 1 on columns 1-128, PRF 2 on 129-256, PRF 3 on
  // columns 100-149 of rows 1-64, overlapping both.
  const std::string map =
      write_prf_map(dir, "map.tbl", map_keys("Number_PRF", "PRF_Filename_", files, 256, 128),
                    {{3, 50, 64, 100, 1}, {1, 128, 128, 1, 1}, {2, 128, 128, 129, 1}});
  auto table = load(with({"PRF_Map = " + map, "Normalization_Radius = 0.1"}, factors(1, 1)));
  struct Lookup {
    double x, y;
    int prf;
  };
  for (const Lookup l : {Lookup{-5.0, 10.0, 1},     // clamped to column 0
                         Lookup{127.999, 10.0, 1},  // last column of the first row
                         Lookup{128.0, 10.0, 2},    // first column of the second row
                         Lookup{255.0, 10.0, 2},    // a source on the last column
                         Lookup{300.0, 10.0, 2},    // clamped to 0.999 * 255
                         Lookup{120.0, 10.0, 1},    // PRF 1 before PRF 3 where both apply
                         Lookup{140.0, 10.0, 2},    // PRF 2 before PRF 3
                         Lookup{140.0, 100.0, 2}, Lookup{10.0, 0.0, 1},  // first row
                         Lookup{10.0, 127.5, 1},                         // last row
                         Lookup{10.0, -1.0, 1}, Lookup{10.0, 500.0, 1}}) {
    EXPECT_EQ(prf_number(table->getArray(l.x, l.y), n), l.prf) << l.x << "," << l.y;
  }

  // A map without rows: no PRF anywhere, and the noise getters give 1.
  const std::string empty = write_prf_map(
      dir, "empty.tbl", map_keys("Number_PRF", "PRF_Filename_", {files[0]}, 256, 128), {});
  auto none = load(with({"PRF_Map = " + empty}, factors(1, 1)));
  for (const Lookup l : {Lookup{0.0, 0.0, 0}, Lookup{100.0, 50.0, 0}, Lookup{255.0, 127.0, 0}}) {
    EXPECT_EQ(none->getArray(l.x, l.y), nullptr);
    EXPECT_EQ(none->getSigmaArray(l.x, l.y), nullptr);
    EXPECT_EQ(none->getNoisePixels(l.x, l.y), 1.0);
    EXPECT_EQ(none->getNoiseBoxX(l.x, l.y), 1);
    EXPECT_EQ(none->getNoiseBoxY(l.x, l.y), 1);
  }
}

const pixcore::OutputNode* last_echo() {
  const pixcore::OutputNode* node = pixcore::object::Stat.list.head;
  while (node->next != nullptr) node = node->next;
  return node;
}

TEST_F(PrfTable, NoiseFiguresOfAGaussianPrf) {
  const int n = 51, r = 5;
  const double sigma_x = 4.0, sigma_y = 6.0;  // samples
  const std::vector<double> raw = gaussian(n, n, 25, 25, sigma_x, sigma_y);
  const std::string map = write_prf_map(
      dir, "map.tbl", map_keys("Number_PRF", "PRF_Filename_", {image("g.fits", n, n, raw)}, 64, 64),
      {{1, 64, 64, 1, 1}});
  auto table = load(with({"PRF_Map = " + map}, factors(r, r)));

  // Normalised on its 11 x 11 centre grid, the peak is 1 / (grid sum of
  // the unit-peak Gaussian).
  double grid = 0.0, squares = 0.0;
  for (int y = 0; y < n; y += r) {
    for (int x = 0; x < n; x += r) {
      grid += raw[static_cast<size_t>(y) * n + x];
      squares += raw[static_cast<size_t>(y) * n + x] * raw[static_cast<size_t>(y) * n + x];
    }
  }
  double stored = 0.0;
  const std::string printed = captured_stdout([&] { stored = table->getNoisePixels(30, 30); });
  EXPECT_NEAR(stored, grid, 1e-7 * grid);  // the image holds floats
  double shown_rms = 0.0, shown_stored = 0.0;
  int k = -1;
  ASSERT_EQ(std::sscanf(printed.c_str(), "Noise Pixels # %d = %lf or %lf\n", &k, &shown_rms,
                        &shown_stored),
            3)
      << printed;
  EXPECT_EQ(k, 0);
  EXPECT_NEAR(shown_rms, grid / std::sqrt(squares), 1e-5 * shown_rms);
  EXPECT_NEAR(shown_stored, grid, 1e-5);
  const pixcore::OutputNode* echo = last_echo();
  ASSERT_EQ(echo->type, pixcore::kTypeDouble);
  const auto* cell = static_cast<const pixcore::ListElement<double>*>(echo->cell);
  EXPECT_STREQ(cell->label, "NoisePixels");
  EXPECT_STREQ(cell->keyword, "SFTNP000");
  EXPECT_EQ(cell->value, stored);
  // Computed once: a second request prints nothing.
  EXPECT_EQ(captured_stdout([&] { table->getNoisePixels(1, 1); }), "");

  // The noise box reaches, on each side, the first grid sample at or below a
  // tenth of the peak: exp(-d^2 / (2 sigma^2)) <= 0.1 from d = sigma sqrt(2 ln 10).
  auto box = [r](double sigma) {
    const int pixels = static_cast<int>(std::ceil(sigma * std::sqrt(2.0 * std::log(10.0)) / r));
    return 2 * pixels + 1;
  };
  EXPECT_EQ(table->getNoiseBoxX(30, 30), box(sigma_x));
  EXPECT_EQ(table->getNoiseBoxY(30, 30), box(sigma_y));
  EXPECT_EQ(box(sigma_x), 5);
  EXPECT_EQ(box(sigma_y), 7);
}

TEST_F(PrfTable, NoiseBoxesOfAnEvenPrfStayWithinItsSamples) {
  // 3 x 4 samples: the peak index sx*sy/2 = 6 is sample (0, 2), and the
  // column above it leaves the array after one step; beyond it counts as 0.
  std::vector<double> samples(12, 5.0);
  samples[6] = 10.0;
  const std::string map = write_prf_map(
      dir, "map.tbl",
      map_keys("Number_PRF", "PRF_Filename_", {image("e.fits", 3, 4, samples)}, 64, 64),
      {{1, 64, 64, 1, 1}});
  auto table = load(with({"PRF_Map = " + map, "Normalization_Radius = 0.1"}, factors(1, 1)));
  // No sample within reach is at a tenth of the peak, except past the top.
  EXPECT_EQ(table->getNoiseBoxX(1, 1), 1 + 1 + 1);
  EXPECT_EQ(table->getNoiseBoxY(1, 1), 2 + 2 + 1);
}

TEST_F(PrfTable, VarianceImagesAreCentredAndPaddedWithZero) {
  const int n = 7;
  struct Case {
    int a, b;
  };
  for (const Case c : {Case{3, 5}, Case{4, 2}, Case{7, 7}}) {
    SCOPED_TRACE(std::to_string(c.a) + "x" + std::to_string(c.b));
    std::vector<double> uncertainty(static_cast<size_t>(c.a) * c.b);
    for (int v = 0; v < c.b; ++v) {
      for (int u = 0; u < c.a; ++u) uncertainty[static_cast<size_t>(v) * c.a + u] = 1 + u + 10 * v;
    }
    std::vector<std::string> keys =
        map_keys("Number_PRF", "PRF_Filename_",
                 {image("p.fits", n, n, std::vector<double>(n * n, 1.0))}, 64, 64);
    keys.push_back("\\int HaveSigma = 0");  // present: its value does not matter
    keys.push_back("\\char PRFSigma_Filename_1 = " + image("s.fits", c.a, c.b, uncertainty));
    auto table = load(with(
        {"PRF_Map = " + write_prf_map(dir, "map.tbl", keys, {{1, 64, 64, 1, 1}})}, factors(1, 1)));
    ASSERT_TRUE(table->HaveVariance());
    const double* variance = table->getSigmaArray(5, 5);
    ASSERT_NE(variance, nullptr);
    // The uncertainty image's centre pixel (a/2, b/2) lies on the PRF's (3, 3).
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const int u = x - n / 2 + c.a / 2, v = y - n / 2 + c.b / 2;
        const bool inside = u >= 0 && u < c.a && v >= 0 && v < c.b;
        const double s = inside ? uncertainty[static_cast<size_t>(v) * c.a + u] : 0.0;
        EXPECT_EQ(variance[y * n + x], s * s) << x << "," << y;
      }
    }
  }
}

TEST_F(PrfTable, LoadingErrorsEndTheRun) {
  const std::string p5 = image("p5.fits", 5, 5, std::vector<double>(25, 1.0));
  const std::string p7 = image("p7.fits", 7, 7, std::vector<double>(49, 1.0));
  const std::string dark = image("dark.fits", 9, 9, std::vector<double>(81, 0.0));
  const std::string tiny = image("tiny.fits", 3, 3, std::vector<double>(9, 1.0));
  const std::string nan = image("nan.fits", 5, 5, std::vector<double>(25, std::nan("")));
  const std::string inf = image("inf.fits", 5, 5, std::vector<double>(25, HUGE_VAL));
  auto prf_map = [&](const std::string& name, const std::vector<std::string>& files, int prf,
                     std::vector<std::string> more = {}) {
    std::vector<std::string> keys = map_keys("Number_PRF", "PRF_Filename_", files, 64, 64);
    keys.insert(keys.end(), more.begin(), more.end());
    return write_prf_map(dir, name, keys, {{prf, 64, 64, 1, 1}});
  };
  const std::string sigma_map = prf_map("sigma.tbl", {p5}, 1, {"\\int HaveSigma = 1"});
  const std::string psf_map = write_prf_map(
      dir, "psf.tbl", map_keys("Number_PSF", "PSF_Filename_", {dark}, 64, 64), {{1, 64, 64, 1, 1}});
  const std::string tiny_map =
      write_prf_map(dir, "tiny.tbl", map_keys("Number_PSF", "PSF_Filename_", {tiny}, 64, 64),
                    {{1, 64, 64, 1, 1}});
  const std::string wide_map =
      write_prf_map(dir, "wide.tbl", map_keys("Number_PRF", "PRF_Filename_", {p5}, 64, 64),
                    {{1, 2147483647, 64, 2, 1}});
  struct Fatal {
    const char* name;
    std::vector<std::string> items;
    bool psf;
    std::string message;
    int code;
  };
  const std::vector<Fatal> cases = {
      {"unequal sizes", with({"PRF_Map = " + prf_map("sizes.tbl", {p5, p7}, 1)}, factors(1, 1)),
       false, "ERROR: STARFIT: input PRF's of different sizes are not supported yet \n", 0xE0048},
      {"PRFNum 0", with({"PRF_Map = " + prf_map("zero.tbl", {p5}, 0)}, factors(1, 1)), false,
       "ERROR: STARFIT: prf number exceeds the max of 1\n", 0xE0049},
      {"PRFNum N + 1", with({"PRF_Map = " + prf_map("over.tbl", {p5}, 2)}, factors(1, 1)), false,
       "ERROR: STARFIT: prf number exceeds the max of 1\n", 0xE0049},
      {"HaveSigma without its file", with({"PRF_Map = " + sigma_map}, factors(1, 1)), false,
       "ERROR: STARFIT: couldn't read  PRFSigma_Filename_1 in " + sigma_map + "\n", 0x480047},
      {"resample factor 0",
       {"PRF_Map = " + prf_map("f.tbl", {p5}, 1), "PRF_ResampleX_Factor = 1",
        "PRF_ResampleY_Factor = 0"},
       false,
       "ERROR: STARFIT: PRF_ResampleY_Factor should be positive \n",
       0x250049},
      {"resample factor 2147483647",
       {"PRF_Map = " + prf_map("g.tbl", {p5}, 1), "PRF_ResampleX_Factor = 2147483647",
        "PRF_ResampleY_Factor = 1"},
       false,
       "ERROR: STARFIT: PRF_ResampleX_Factor should be at most 65536 \n",
       0x250049},
      {"region beyond the int range", with({"PRF_Map = " + wide_map}, factors(1, 1)), false,
       "ERROR: STARFIT: a region of the PRF map reaches beyond pixel 2147483647 \n", 0xE0049},
      {"PRF of NaN only", with({"PRF_Map = " + prf_map("nan.tbl", {nan}, 1)}, factors(1, 1)), false,
       "ERROR: STARFIT: input PRF has no finite positive sample " + nan + "\n", 0xE005E},
      {"PRF of Inf only", with({"PRF_Map = " + prf_map("inf.tbl", {p5, inf}, 1)}, factors(1, 1)),
       false, "ERROR: STARFIT: input PRF has no finite positive sample " + inf + "\n", 0xE005E},
      {"PSF that sums to 0", with({"PSF_Map = " + psf_map}, factors(3, 3)), true,
       "ERROR: STARFIT: the pixels of the PSF sum to 0 or to no finite value: " + dark + "\n",
       0xE005E},
      // 3 samples at 5 per pixel would give a PRF of -1 samples.
      {"PSF narrower than a pixel", with({"PSF_Map = " + tiny_map}, factors(5, 1)), true,
       "ERROR: STARFIT: the PSF is smaller than one detector pixel: " + tiny + "\n", 0xE005E},
  };
  for (const Fatal& f : cases) {
    SCOPED_TRACE(f.name);
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);
          load(f.items, f.psf);
          std::exit(0);
        },
        ::testing::ExitedWithCode(f.code & 0xFF), starfit_test::fatal_pattern(f.message, f.code));
  }
}

}  // namespace
