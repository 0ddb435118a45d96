// The point-source table's SNR column: the four ComputeSNR variants, which
// read the noise image or the noise tiles (and their coverage) and give
// every row its estimate through the box arithmetic of starfit/snr_box.h.
//
// Both variants take a row's noise pixel as the pixel nearest its position
// and centre an even box by the same rule, so that one noise image given
// whole or as tiles yields the same box.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/float_input_image.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/point_source_table.h"
#include "starfit/snr_box.h"
#include "starfit/snr_tiles.h"
#include "starfit/status_codes.h"

namespace starfit {

using pixcore::FloatInputImage;
using Table = MyTableOutputList;

namespace {

constexpr double kLookupShift = 0.0001;  // PRF figures are looked up just inside a pixel

NoiseModel make_model(const Table& table, int model, double gain, double read_noise,
                      double background, bool with_coverage) {
  NoiseModel m;
  m.model = model;
  m.gain = gain;
  m.read_noise = read_noise;
  m.background = background;
  m.conversion = table.conversion_factor;
  m.with_coverage = with_coverage;
  return m;
}

// The pixels of an opened image into `values`; false when they cannot be read.
bool read_pixels(FloatInputImage& image, std::vector<float>* values, int* nx, int* ny) {
  image.ReadImage();
  if (image.fdata == nullptr || image.nx < 1 || image.ny < 1) return false;
  *nx = image.nx;
  *ny = image.ny;
  values->assign(image.fdata, image.fdata + static_cast<size_t>(image.nx) * image.ny);
  return true;
}

enum class NoiseRead { kNotOpened, kNotRead, kRead };

NoiseRead read_noise_image(char const** noise_d, NoisePlane* image) {
  FloatInputImage noise(noise_d, pixcore::kOptionalQuiet);
  noise.Parse();
  if (noise.Open("r") != 0) return NoiseRead::kNotOpened;
  return read_pixels(noise, &image->noise, &image->nx, &image->ny) ? NoiseRead::kRead
                                                                   : NoiseRead::kNotRead;
}

// --- One noise image -------------------------------------------------------

float image_row_snr(const NoisePlane& image, PRF_ARRAY& prf, const NoiseModel& m, float x,
                    float y, float flux) {
  if (!placeable(x, y)) return Table::kBadValue;
  const int u = nearest_pixel(x) - 1;
  const int v = nearest_pixel(y) - 1;
  if (!image.Holds(u, v)) return Table::kBadValue;
  const double px = static_cast<int>(x) + kLookupShift;
  const double py = static_cast<int>(y) + kLookupShift;
  if (m.model == 0) {
    return signal_to_noise(m, flux, static_cast<float>(prf.getNoisePixels(px, py) * image.Noise(u, v)));
  }
  const int width = prf.getNoiseBoxX(px, py);
  const int height = prf.getNoiseBoxY(px, py);
  const BoxSum box = plane_box_sum(image, u, v, x, y, width, height);
  const double coverage = m.with_coverage ? box.coverage : 1.0;
  const bool complete = box.n == width * height;
  float noise = -1.0f;
  if (m.model == 1 && complete) noise = std::sqrt(box.squares);
  if (m.model == 2 && complete) noise = photon_noise(m, box.squares, flux, coverage);
  if (m.model == 3) noise = budget_noise(m, width * height, flux, coverage);
  return signal_to_noise(m, flux, noise);
}

// The coverage image beside the noise image; without it (it cannot be
// read, or its size differs) the estimate goes on without coverage.
void read_coverage_image(char const** coverage_d, NoisePlane* image) {
  FloatInputImage coverage(coverage_d, pixcore::kOptionalQuiet);
  coverage.Parse();
  if (coverage.Open("r") != 0) return;
  int nx = 0, ny = 0;
  std::vector<float> values;
  if (!read_pixels(coverage, &values, &nx, &ny) || nx != image->nx || ny != image->ny) {
    std::printf("Warning, coverage map %s is not used: it differs in size from the noise image\n",
                coverage.filename->value);
    return;
  }
  image->coverage = std::move(values);
}

bool estimate_from_image(Table& table, char const** noise_d, char const** coverage_d,
                         PRF_ARRAY& prf, NoiseModel m) {
  NoisePlane image;
  const NoiseRead read = read_noise_image(noise_d, &image);
  if (read == NoiseRead::kNotOpened) return true;
  table.snr_switch = 1;
  // An image that opens but cannot be read holds no pixel: every row gets
  // the bad value.
  if (read == NoiseRead::kRead && coverage_d != nullptr) read_coverage_image(coverage_d, &image);
  m.with_coverage = !image.coverage.empty();
  for (int row = 0; row < table.row_count; ++row) {
    const float x = table.columns[Table::kX].fvalues[row];
    const float y = table.columns[Table::kY].fvalues[row];
    const float flux = table.columns[Table::kFlux].fvalues[row];
    table.fset(image_row_snr(image, prf, m, x, y, flux), Table::kSNR, row);
  }
  return false;
}

// --- Noise tiles -----------------------------------------------------------

// What the tiled estimate takes once for every row: the box in GRF pixels
// from the PRF's figures at the detector centre and the pixel ratios.
struct TileFigures {
  int width = 1;
  int height = 1;
  double noise_pixels = 1.0;
  double divisor = 1.0;  // of the box noise of models 0 to 2
  int budget_pixels = 0; // model 3's N'
  int cx = 0;
  int cy = 0;
};

TileFigures tile_figures(const Table& table, PRF_ARRAY& prf, int model, int cx, int cy) {
  TileFigures f;
  f.cx = cx;
  f.cy = cy;
  const double px = cx + kLookupShift;
  const double py = cy + kLookupShift;
  // A mirrored axis has a negative ratio; its pixels are no smaller for that.
  const double rx = std::fabs(table.PixelRatioX());
  const double ry = std::fabs(table.PixelRatioY());
  if (model == 0) {
    f.width = static_cast<int>(rx);
    f.height = static_cast<int>(ry);
  } else {
    f.width = static_cast<int>(prf.getNoiseBoxX(px, py) * rx);
    f.height = static_cast<int>(prf.getNoiseBoxY(px, py) * ry);
  }
  if (f.width < 1) f.width = 1;
  if (f.height < 1) f.height = 1;
  f.noise_pixels = prf.getNoisePixels(px, py);
  f.divisor = table.conversion_factor == 1.0 ? 1.0 : rx * ry;
  f.budget_pixels = static_cast<int>(f.width * f.height / (rx * ry));
  return f;
}

// The first tile that holds the pixel nearest (x, y); -1 for none.
int holding_tile(const std::vector<NoisePlane>& tiles, float x, float y, int* u, int* v) {
  const int p = nearest_pixel(x);
  const int q = nearest_pixel(y);
  for (size_t t = 0; t < tiles.size(); ++t) {
    *u = p - 1 - tiles[t].offset_x;
    *v = q - 1 - tiles[t].offset_y;
    if (tiles[t].Holds(*u, *v)) return static_cast<int>(t);
  }
  return -1;
}

float tile_noise(const NoiseModel& m, const TileFigures& f, const BoxSum& box, float flux) {
  const double coverage = m.with_coverage ? box.coverage : 1.0;
  if (m.model == 3) return budget_noise(m, f.budget_pixels, flux, coverage);
  if (box.n != f.width * f.height) return -1.0f;
  const double s = std::sqrt(box.squares) / f.divisor;
  if (m.model == 0) return static_cast<float>(f.noise_pixels * s);
  if (m.model == 1) return static_cast<float>(s);
  return photon_noise(m, s * s, flux, coverage);
}

float tiles_row_snr(const std::vector<NoisePlane>& tiles, const TileFigures& f,
                    const NoiseModel& m, float x, float y, float flux) {
  if (!placeable(x, y)) return Table::kBadValue;
  int u = 0, v = 0;
  const int t = holding_tile(tiles, x, y, &u, &v);
  if (t < 0) return Table::kBadValue;
  const BoxSum box = tiles_box_sum(tiles, t, u, v, x, y, f.width, f.height);
  const float snr = signal_to_noise(m, flux, tile_noise(m, f, box, flux));
  if (snr == Table::kBadValue && pixcore::object::Stat.verbose) {
    std::printf("index = %d, noise = %f, noisepixel = %f  ", tiles[t].line, tiles[t].Noise(u, v),
                f.noise_pixels);
    std::printf("xx0 = %d, yy0 = %d, x_for_snr = %d, y_for_snr = %d, flux = %f\n", u, v, f.cx,
                f.cy, flux);
  }
  return snr;
}

void estimate_from_tiles(Table& table, char const** list_d, char const** coverage_d,
                         PRF_ARRAY& prf, NoiseModel m, int cx, int cy) {
  std::vector<ListedTile> listed;
  if (!read_tile_list(list_d, &listed, nullptr)) return;
  std::vector<NoisePlane> tiles = usable_noise_tiles(listed);
  if (coverage_d != nullptr) {
    std::vector<ListedTile> coverage;
    std::string name;
    if (read_tile_list(coverage_d, &coverage, &name)) {
      m.with_coverage = attach_coverage(name.c_str(), coverage, listed, &tiles);
    } else {
      std::printf("Warning, coverage tile list %s is not used: a tile cannot be read\n",
                  name.c_str());
      m.with_coverage = false;
    }
  }
  table.snr_switch = 1;
  const TileFigures f = tile_figures(table, prf, m.model, cx, cy);
  for (int row = 0; row < table.row_count; ++row) {
    const int status = table.columns[Table::kStatus].ivalues[row];
    float snr = Table::kBadValue;
    if (status != 0 && status != -4) {
      snr = tiles_row_snr(tiles, f, m, table.columns[Table::kX].fvalues[row],
                          table.columns[Table::kY].fvalues[row],
                          table.columns[Table::kFlux].fvalues[row]);
    }
    table.fset(snr, Table::kSNR, row);
  }
}

void report_memory(Table& table) {
  pixcore::object::Stat.PrintErrorMessage(&table, "memory allocation failed in ComputeSNR",
                                          code::kTableMemory);
}

}  // namespace

void MyTableOutputList::ComputeSNR(char const** noise_list, PRF_ARRAY& prf, char* /*text*/,
                                   PointSource* /*chain*/, int model, double gain,
                                   double read_noise, double background, int /*fit_x*/,
                                   int /*fit_y*/, int cx, int cy) {
  try {
    estimate_from_tiles(*this, noise_list, nullptr, prf,
                        make_model(*this, model, gain, read_noise, background, false), cx, cy);
  } catch (const std::bad_alloc&) {
    report_memory(*this);
  }
}

void MyTableOutputList::ComputeSNR(char const** noise_list, PRF_ARRAY& prf, char* /*text*/,
                                   char const** coverage_list, PointSource* /*chain*/, int model,
                                   double gain, double read_noise, double background,
                                   int /*fit_x*/, int /*fit_y*/, int cx, int cy) {
  try {
    estimate_from_tiles(*this, noise_list, coverage_list, prf,
                        make_model(*this, model, gain, read_noise, background, true), cx, cy);
  } catch (const std::bad_alloc&) {
    report_memory(*this);
  }
}

bool MyTableOutputList::ComputeSNR(char const** noise, PRF_ARRAY& prf, PointSource* /*chain*/,
                                   int model, double gain, double read_noise, double background,
                                   int /*fit_x*/, int /*fit_y*/) {
  try {
    return estimate_from_image(*this, noise, nullptr, prf,
                               make_model(*this, model, gain, read_noise, background, false));
  } catch (const std::bad_alloc&) {
    report_memory(*this);
    return false;
  }
}

bool MyTableOutputList::ComputeSNR(char const** noise, PRF_ARRAY& prf, char const** coverage,
                                   PointSource* /*chain*/, int model, double gain,
                                   double read_noise, double background, int /*fit_x*/,
                                   int /*fit_y*/) {
  try {
    return estimate_from_image(*this, noise, coverage, prf,
                               make_model(*this, model, gain, read_noise, background, true));
  } catch (const std::bad_alloc&) {
    report_memory(*this);
    return false;
  }
}

}  // namespace starfit
