// starpaint's point source: stamp size, flux scale, acceptance, pointing
// shift, bilinear sampling of the PRF, Poisson noise and accumulation.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pixcore/utilities.h"
#include "pointsource/starpaint/starpaint.h"
#include "starfit/common/surface_brightness.h"

namespace starpaint {

// Shared by every PointSource and not owned here. The table must be set and filled before Parse,
// which reads its size, and the transformation must be set before AcceptImage.
PRF_ARRAY* PointSource::PRF_Array = nullptr;
TwoPlane_Transformation* PointSource::MyTwoPlaneTransform = nullptr;

// The command line is asked first; the namelist is consulted only while the flag is still zero and
// a namelist buffer exists.
PointSource::PointSource() : pixcore::object(pixcore::kRequired) {
  CheckCommandLineOption(&add_background_, const_cast<char*>(kAddBackground[1]));
  if (!add_background_) {
    pixcore::ListElement<int> cell(kAddBackground);
    if (Buffer) cell.parse_namelist(Buffer, this);
    cell.get_value(&add_background_);
  }
}

PointSource::~PointSource() = default;

// The stamp is at most one pixel less than the PRF spans, so that every
// sample read lies inside the PRF; an even size is lowered to odd.
int PointSource::ParseStampSize(pixcore::ListElement<int>& cell, int prf_size, int factor,
                                char axis) {
  cell.Parse(this);
  // With a PRF of 101 samples and a factor of 4 this gives 101 / 4 - 1 = 24, which is lowered to
  // 23 below.
  int size = prf_size / factor - 1;
  if (cell.have_value) {
    size = cell.value;
    // Widened to long long so that a huge requested size cannot overflow int and slip past the
    // limit.
    if ((static_cast<long long>(size) + 1) * factor > prf_size) {
      std::printf("PS %c-size can not be greater than the PRF %c-size, reset to PRF %c-size\n",
                  axis, axis, axis);
      size = prf_size / factor - 1;
    }
  } else {
    std::printf("PS %c-size is not given, set to PRF %c-size\n", axis, axis);
  }
  // An odd size leaves psx_ / 2 pixels on either side of a central one. Zero becomes -1 here and
  // is then caught by the check below.
  if (size % 2 == 0) size -= 1;
  cell.set_value(size);
  if (size < 1) {
    const std::string message = std::string("PS ") + axis + "-size should be at least 1";
    Stat.PrintErrorMessage(this, message.c_str(), code::kStampSize);
  }
  return size;
}

void PointSource::Parse() {
  psx_ = ParseStampSize(stamp_x_cell, PRF_Array->getX(), PRF_Array->getRESCALE_X(), 'x');
  noise_cell.Parse(this);
  if (!noise_cell.have_value) noise_cell.set_value(kDefaultAddPoissonNoise);
  pointing_cell.Parse(this);
  if (!pointing_cell.have_value) pointing_cell.set_value(kDefaultPointingUnc);
  // A shift of this size already moves every source far off any frame;
  // larger ones would put image positions outside the pixel index range.
  if (!(std::fabs(pointing_cell.value) <= kMaxPointingUnc)) {
    Stat.PrintErrorMessage(this, "PointingUnc should be a number of at most 1e6 pixels",
                           code::kStampSize);
  }
  psy_ = ParseStampSize(stamp_y_cell, PRF_Array->getY(), PRF_Array->getRESCALE_Y(), 'y');
}

// Only the value 1 requests noise, the same test as in Add_Poisson_Noise, which divides by the
// gain.
void PointSource::CheckNoise(const Process& process) {
  if (noise_cell.value == 1 && !process.gain.have_value) {
    Stat.PrintErrorMessage(const_cast<Process*>(&process),
                           "Gain should be given and Add_Poisson_Noise is requested",
                           code::kHeaderValue);
  }
}

void PointSource::FindConversionFactor(pixcore::File& image_list) {
  char name[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadListLine(name, 1);
  pixcore::FitsInputImage frame(name, pixcore::kPixelFloat, pixcore::kRequired);
  frame.Open("r");
  conversion_factor_ = 1.0;
  char bunit[FLEN_VALUE] = "";
  int status = 0;
  frame.ReadKey("BUNIT", bunit, TSTRING, &status);
  if (status != 0) {
    std::printf("Warning, keyword BUNIT is not specified,\nproceed at your own risk!\n");
  } else if (const double entry = starfit::surface_brightness_factor(bunit); entry == 0.0) {
    std::printf("Warning, the units %s are not of surface brightness,\nproceed at your own risk!\n",
                bunit);
  } else {
    conversion_factor_ = starfit::frame_pixel_area(frame, this) * entry;
  }
  // This value is computed, not parsed, so the cell has no descriptor and gets its label and key
  // by hand.
  pixcore::ListElement<double> factor(static_cast<char const**>(nullptr));
  factor.set_label("Conversion Factor");
  factor.set_key("VKTCONFC");
  factor.set_value(conversion_factor_);
  Stat.list.Add(&factor, pixcore::kTypeDouble);
}

// Needs the sizes from Parse; ComputeImage and AddToImage index the buffer without checking it.
void PointSource::Allocate() {
  try {
    stamp_.assign(static_cast<size_t>(psx_) * static_cast<size_t>(psy_), 0.0);
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocation failed for Dablet", code::kPointMemory);
  }
}

// The background is in image units per pixel, as starfit's table holds
// it; only the flux is in table units.
void PointSource::Initialize(double x, double y, double flux, double background) {
  table_position_ = starfit::TwoDPoint(x, y);
  scaled_flux_ = flux / conversion_factor_;
  scaled_background_ = background;
}

// Returns 1 and stores the image position, or 0 with the previous position left in place.
int PointSource::AcceptImage(const pixcore::FitsImage& image) {
  double x = 0.0, y = 0.0;
  if (MyTwoPlaneTransform->InverseTransform(table_position_.x, table_position_.y, &x, &y) != 0)
    return 0;
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  const int hx = psx_ / 2, hy = psy_ / 2;
  // A coarse test that may admit a stamp just off the frame. With psx_ 23 and nx 100, x = 111.5
  // passes, yet its stamp covers columns 100 to 122, which AddToImage skips.
  if (ix < -hx || ix > hx + image.nx || iy < -hy || iy > hy + image.ny) return 0;
  image_position_ = starfit::TwoDPoint(x, y);
  return 1;
}

// Call between AcceptImage, which overwrites the position, and ComputeImage, which reads it. The
// draws belong to the process, so sources handled between two GenerateRandom calls shift alike; u
// = 0.5 and draw1 = -0.4 move x by -0.2 pixel.
void PointSource::Add_Pointing_Unc(const Process& process) {
  const double u = pointing_cell.value;
  if (u > 0.0) image_position_ += starfit::TwoDPoint(u * process.draw1, u * process.draw2);
}

namespace {

// Offset of a position from the centre of the pixel holding it.
double centre_offset(double v) {
  // Truncation goes toward zero, so negative positions need their own branch: 7.25 gives -0.25
  // from centre 7.5, and -0.25 gives 0.25 from centre -0.5.
  const double t = std::trunc(v);
  return v >= 0.0 ? v - (t + 0.5) : v - (t - 0.5);
}

// Index of the sample whose centre, at i + 0.5, lies at or below o. The cast truncates toward
// zero, hence the extra step down for negative values.
int lower_neighbour(double o) {
  int i = static_cast<int>(o - 0.5);
  if (o - 0.5 < 0.0) i -= 1;
  return i;
}

}  // namespace

// Overwrites the stamp with PRF values times the flux set by Initialize. If no PRF is found, the
// old stamp contents remain.
void PointSource::ComputeImage() {
  const double* prf = PRF_Array->getArray(image_position_.x, image_position_.y);
  if (prf == nullptr) {
    Stat.PrintErrorMessage(this, "could not find a PRF", code::kNoPrf);
    return;
  }
  const int px = PRF_Array->getX(), py = PRF_Array->getY();
  const int fx = PRF_Array->getRESCALE_X(), fy = PRF_Array->getRESCALE_Y();
  const double dx = centre_offset(image_position_.x);
  const double dy = centre_offset(image_position_.y);
  // Position in PRF samples of the centre of the first stamp pixel. With px 101, fx 4, psx_ 23 and
  // dx 0 it is 50.5 - 11 * 4 = 6.5, so the last pixel reads around sample 94.
  const double ox = px * 0.5 - (dx + psx_ / 2) * fx;
  const double oy = py * 0.5 - (dy + psy_ / 2) * fy;
  const int ix = lower_neighbour(ox);
  const int iy = lower_neighbour(oy);
  // Weight of the lower sample: ox = 10.2 gives ix = 9 and wx = 0.3, leaving 0.7 for sample 10.
  // The four products below sum to 1.
  const double wx = ix + 1.5 - ox;
  const double wy = iy + 1.5 - oy;
  const double w00 = wx * wy, w10 = wy - wx * wy, w01 = wx - wx * wy, w11 = 1.0 - wx - wy + wx * wy;
  if (wx < 0.0 || wx > 1.0 || wy < 0.0 || wy > 1.0) {
    std::printf("oops %f %f %d %d %f %f\n", ox, oy, ix, iy, wx, wy);
  }
  // Neighbouring stamp pixels lie a whole number of samples apart, so one set of weights serves
  // the entire stamp.
  for (int j = 0; j < psy_; ++j) {
    const double* row0 = prf + static_cast<ptrdiff_t>(iy + j * fy) * px + ix;
    const double* row1 = row0 + px;
    double* out = &stamp_[static_cast<size_t>(j) * psx_];
    for (int k = 0; k < psx_; ++k) {
      const int c = k * fx;
      out[k] =
          (w00 * row0[c] + w10 * row0[c + 1] + w01 * row1[c] + w11 * row1[c + 1]) * scaled_flux_;
    }
  }
}

// Run after ComputeImage and before AddToImage. The background is not yet in the stamp, so it adds
// nothing to the noise; a value of 400 at gain 4 gets a sigma of 10.
void PointSource::Add_Poisson_Noise(const Process& process) {
  if (noise_cell.value != 1) return;
  const double gain = process.gain.value;
  for (double& v : stamp_) {
    const double s = std::sqrt(std::fabs(v) / gain);
    v += static_cast<float>(pixcore::GenerateGaussian() * s);
  }
}

// Adds to the model instead of replacing it, so overlapping sources accumulate, and their
// backgrounds do too.
void PointSource::AddToImage(int nx, int ny, float* model) const {
  const double x0 = image_position_.x + 0.5 - psx_ / 2.0;
  const double y0 = image_position_.y + 0.5 - psy_ / 2.0;
  int i0 = static_cast<int>(x0);
  int j0 = static_cast<int>(y0);
  // Steps down to match centre_offset for negative positions; otherwise the stamp would land one
  // pixel away from where it was sampled.
  if (x0 < 0.0) i0 -= 1;
  if (y0 < 0.0) j0 -= 1;
  const double background = add_background_ ? scaled_background_ : 0.0;
  for (int j = 0; j < psy_; ++j) {
    const int y = j0 + j;
    if (y < 0 || y >= ny) continue;
    for (int k = 0; k < psx_; ++k) {
      const int x = i0 + k;
      if (x < 0 || x >= nx) continue;
      float& pixel = model[static_cast<size_t>(y) * nx + x];
      pixel = static_cast<float>(pixel + stamp_[static_cast<size_t>(j) * psx_ + k] + background);
    }
  }
}

}  // namespace starpaint
