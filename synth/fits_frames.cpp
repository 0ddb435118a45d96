/*
 * Makes synthetic FITS images from a FrameDescription, with matching uncertainty and mask images,
 * and maps between their pixels and the sky. Pixel values go from frame_stars through frame_model
 * and frame_pixels to write_image_file. write_frame_header produces the cards for the files, for
 * frame_header_string and, through that text, for the libwcs record of frame_wcs, so files and
 * mappings share one set of coordinates. Randomness is drawn from the seeds in the description.
 * Size and reference pixel must be set before set_frame_sip, which builds them into the distortion
 * model.
 */
#include "synth/fits_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "support/common/fits_file.h"
#include "synth/seeded_random.h"

namespace skyweave::synth {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// CFITSIO routines do nothing when handed a positive status, so a run of calls can share one
// status and be checked once at its end; the first error is the one reported. The message stack is
// cleared so that old messages do not mix with a later failure.
void check_status(int status, const std::string& what) {
  if (status == 0) return;
  char text[FLEN_STATUS] = {0};
  fits_get_errstatus(status, text);
  fits_clear_errmsg();
  throw std::runtime_error(what + ": CFITSIO error " + std::to_string(status) + " (" + text + ")");
}

// An empty in-memory FITS file, for formatting cards and header strings with
// CFITSIO's own writer.
FitsFile open_memory_file() {
  FitsFile f;
  int status = 0;
  fits_create_file(f.out(), "mem://", &status);
  check_status(status, "creating an in-memory FITS file");
  return f;
}

// The last card written into f's current header.
std::string last_card(fitsfile* f) {
  int status = 0, nkeys = 0, more = 0;
  char card[FLEN_CARD] = {0};
  // The count leaves out the END card and cards are numbered from 1, so nkeys is also the number
  // of the last card.
  fits_get_hdrspace(f, &nkeys, &more, &status);
  fits_read_record(f, nkeys, card, &status);
  check_status(status, "reading a card back");
  std::string s(card);
  // CFITSIO strips trailing blanks from the card it returns; a header card is 80 characters.
  s.resize(80, ' ');
  return s;
}

// Runs `write` on the empty primary header of a scratch file and reads the result back. Only the
// last card is returned, so `write` should add exactly one.
template <typename Write>
std::string format_card(Write&& write) {
  FitsFile f = open_memory_file();
  int status = 0;
  fits_create_img(f.get(), BYTE_IMG, 0, nullptr, &status);
  write(f.get(), &status);
  check_status(status, "formatting a card");
  return last_card(f.get());
}

const char* projection_code(FrameProjection p) {
  switch (p) {
    case FrameProjection::kTan:
      return "TAN";
    case FrameProjection::kSin:
      return "SIN";
    case FrameProjection::kZea:
      return "ZEA";
  }
  return "TAN";
}

// Also serves frame_pixels as the test for a supported BITPIX. USHORT_IMG is stored as signed
// 16-bit values with BZERO 32768, and LONG_IMG means 32 bits whatever the size of a C long.
int image_type(const FrameDescription& frame) {
  switch (frame.bitpix) {
    case 8:
      return BYTE_IMG;
    case 16:
      return frame.unsigned16 ? USHORT_IMG : SHORT_IMG;
    case 32:
      return LONG_IMG;
    case -32:
      return FLOAT_IMG;
    case -64:
      return DOUBLE_IMG;
  }
  throw std::invalid_argument("unsupported BITPIX " + std::to_string(frame.bitpix));
}

// Stored BLANK value of an integer type (raw, before BZERO).
long blank_value(const FrameDescription& frame) {
  // For unsigned 16-bit data the raw -32768 stands for the physical value -32768 + 32768 = 0.
  switch (frame.bitpix) {
    case 8:
      return 0;
    case 16:
      return -32768;
    default:
      return INT32_MIN;
  }
}

// Physical range of an integer type (BZERO applied).
void integer_range(const FrameDescription& frame, double* lo, double* hi) {
  // The default case is meant for 32 bits; quantise returns before this for floating types, and
  // the mask writers pass only 8, 16 or 32.
  switch (frame.bitpix) {
    case 8:
      *lo = 0;
      *hi = 255;
      return;
    case 16:
      *lo = frame.unsigned16 ? 0 : -32768;
      *hi = frame.unsigned16 ? 65535 : 32767;
      return;
    default:
      *lo = INT32_MIN;
      *hi = INT32_MAX;
      return;
  }
}

// Gives the value a reader would get back from the file, so the arrays in memory agree with the
// stored image. Integers are rounded and then clamped: 70000 becomes 32767 in a signed 16-bit
// frame.
double quantise(const FrameDescription& frame, double v) {
  if (frame.bitpix == -64) return v;
  if (frame.bitpix == -32) return static_cast<double>(static_cast<float>(v));
  double lo, hi;
  integer_range(frame, &lo, &hi);
  // Tested before the clamp, which would let NaN through. The result is the physical value of
  // BLANK, because CFITSIO takes BZERO off again when it writes.
  if (std::isnan(v))
    return static_cast<double>(blank_value(frame)) + (frame.unsigned16 ? 32768 : 0);
  return std::clamp(std::nearbyint(v), lo, hi);
}

void write_key_double(fitsfile* f, const char* key, double v, const char* comment, int* status) {
  // A negative number of decimals selects the general format with that many significant digits; 17
  // are enough to recover a double exactly.
  fits_write_key_dbl(f, key, v, -17, comment, status);
}

void write_linear_cards(fitsfile* f, const FrameDescription& frame, int* status) {
  std::array<double, 4> cd = frame_cd_matrix(frame);
  if (frame.coorflip) cd = {cd[2], cd[3], cd[0], cd[1]};  // rows exchanged: axis 1 is Dec
  if (frame.form == LinearForm::kCd) {
    const char* keys[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
    for (int i = 0; i < 4; ++i)
      write_key_double(f, keys[i], cd[i], "[deg/px] linear WCS matrix", status);
    return;
  }
  // CDELT and CROTA2 are written from their own fields, so an explicit matrix would be lost
  // without notice in this form.
  if (frame.cd) throw std::invalid_argument("an explicit CD matrix needs the CD form");
  // Flipped: CDELT1 = c1, CDELT2 = -c2 and a rotation of 90 - r give the
  // matrix with its rows exchanged.
  double c1 = frame.cdelt1, c2 = frame.coorflip ? -frame.cdelt2 : frame.cdelt2;
  // With crota2 = 0 the flipped rotation is 90 and the cards stand for {0, cdelt2, cdelt1, 0},
  // which is {cdelt1, 0, 0, cdelt2} with its rows exchanged.
  double rot = frame.coorflip ? 90.0 - frame.crota2 : frame.crota2;
  write_key_double(f, "CDELT1", c1, "[deg/px] axis 1 increment", status);
  write_key_double(f, "CDELT2", c2, "[deg/px] axis 2 increment", status);
  // libwcs takes the rotation from the latitude axis (CROTA1 when flipped);
  // CROTA2 is written too, with the same value, for readers that look for it.
  if (frame.coorflip) write_key_double(f, "CROTA1", rot, "[deg] rotation", status);
  write_key_double(f, "CROTA2", rot, "[deg] rotation", status);
}

// Writes the terms with p + q up to the order. With all_terms an order of 2 gives six
// coefficients; without it, zero constant and linear terms are skipped, which leaves 0_2, 1_1 and
// 2_0.
void write_sip_poly(fitsfile* f, const char* name, const SipPolynomial& poly, bool all_terms,
                    int* status) {
  std::string order_key = std::string(name) + "_ORDER";
  fits_write_key_lng(f, order_key.c_str(), poly.order, "SIP polynomial order", status);
  for (int p = 0; p <= poly.order; ++p) {
    for (int q = 0; p + q <= poly.order; ++q) {
      if (!all_terms && p + q < 2 && poly.c[p][q] == 0.0) continue;
      std::string key = std::string(name) + "_" + std::to_string(p) + "_" + std::to_string(q);
      write_key_double(f, key.c_str(), poly.c[p][q], nullptr, status);
    }
  }
}

// A flip must exchange the types, the reference values and the matrix rows together, or the axes
// would contradict each other. CRPIX and the SIP terms belong to the pixel axes and stay as they
// are.
void write_wcs_cards(fitsfile* f, const FrameDescription& frame, int* status) {
  std::string suffix = frame.sip ? "-SIP" : "";
  std::string ra_type = std::string("RA---") + projection_code(frame.projection) + suffix;
  std::string dec_type = std::string("DEC--") + projection_code(frame.projection) + suffix;
  const std::string& t1 = frame.coorflip ? dec_type : ra_type;
  const std::string& t2 = frame.coorflip ? ra_type : dec_type;
  fits_write_key_str(f, "CTYPE1", t1.c_str(), "axis 1 type", status);
  fits_write_key_str(f, "CTYPE2", t2.c_str(), "axis 2 type", status);
  write_key_double(f, "CRVAL1", frame.coorflip ? frame.dec : frame.ra,
                   "[deg] axis 1 reference value", status);
  write_key_double(f, "CRVAL2", frame.coorflip ? frame.ra : frame.dec,
                   "[deg] axis 2 reference value", status);
  write_key_double(f, "CRPIX1", frame_crpix1(frame), "reference pixel, axis 1", status);
  write_key_double(f, "CRPIX2", frame_crpix2(frame), "reference pixel, axis 2", status);
  write_linear_cards(f, frame, status);
  write_key_double(f, "EQUINOX", frame.equinox, "equinox of the coordinates", status);
  if (!frame.sip) return;
  write_sip_poly(f, "A", frame.sip->a, false, status);
  write_sip_poly(f, "B", frame.sip->b, false, status);
  // Order 0 marks a model without a reverse polynomial, so no AP or BP cards appear for it.
  if (frame.sip->ap.order > 0) write_sip_poly(f, "AP", frame.sip->ap, true, status);
  if (frame.sip->bp.order > 0) write_sip_poly(f, "BP", frame.sip->bp, true, status);
}

// Adds to `plane` the integral over each pixel of one Gaussian star.
void add_star(std::vector<double>& plane, long nx, long ny, const SyntheticStar& s) {
  // Beyond 8 sigma a Gaussian holds only about 1e-15 of its flux, so cutting the star off there
  // saves work without a visible loss. sigma must be above zero, since k divides by it.
  const double reach = 8.0 * s.sigma + 1.0;
  const double k = 1.0 / (s.sigma * std::sqrt(2.0));
  auto axis = [&](double centre, long n, long* i0, long* i1, std::vector<double>& w) {
    *i0 = std::max(0L, static_cast<long>(std::floor(centre - reach)) - 1);
    *i1 = std::min(n - 1, static_cast<long>(std::ceil(centre + reach)));
    w.clear();
    for (long i = *i0; i <= *i1; ++i) {
      // The weight is the share of the flux between the pixel's two edges. For centre = 1 and
      // sigma = 1, index 0 spans half a sigma to either side and gets about 0.383.
      double lo = (i + 0.5 - centre) * k,
             hi = (i + 1.5 - centre) * k;  // pixel i covers i+0.5..i+1.5
      w.push_back(0.5 * (std::erf(hi) - std::erf(lo)));
    }
  };
  long x0, x1, y0, y1;
  std::vector<double> wx, wy;
  axis(s.x, nx, &x0, &x1, wx);
  axis(s.y, ny, &y0, &y1, wy);
  // The two-dimensional integral is the product of the axis weights. Flux beyond the frame is
  // dropped, and for a star wholly outside a range is empty, so nothing is added.
  for (long iy = y0; iy <= y1; ++iy)
    for (long ix = x0; ix <= x1; ++ix) plane[iy * nx + ix] += s.flux * wx[ix - x0] * wy[iy - y0];
}

// nz = 0 describes a two-dimensional image, which still has one plane of pixels; nz = 1 gives a
// cube with a single plane.
long plane_count(const FrameDescription& frame) { return std::max(frame.nz, 1L); }

// Indices count from 0. Only iz may be -1, which set_nan_pixels takes as all planes.
void check_index(const FrameDescription& frame, long ix, long iy, long iz) {
  if (ix < 0 || ix >= frame.nx || iy < 0 || iy >= frame.ny || iz < -1 || iz >= plane_count(frame))
    throw std::out_of_range("pixel index outside the frame");
}

void set_nan_pixels(const FrameDescription& frame, std::vector<double>& pixels) {
  // The x index runs fastest, then y, then the plane: in a 100 x 50 frame, ix = 3, iy = 2, iz = 1
  // is element 5000 + 200 + 3 = 5203.
  const long plane = frame.nx * frame.ny;
  for (const PixelIndex& p : frame.nan_pixels) {
    check_index(frame, p.ix, p.iy, p.iz);
    for (long iz = 0; iz < plane_count(frame); ++iz)
      if (p.iz < 0 || p.iz == iz) pixels[iz * plane + p.iy * frame.nx + p.ix] = NAN;
  }
}

// The header may describe another type than the frame the pixels came from, as for masks, but its
// axes must match the number of pixels.
void write_image_file(const std::string& path, const FrameDescription& header,
                      std::vector<double> pixels) {
  FitsFile f;
  int status = 0;
  // The leading "!" makes CFITSIO replace an existing file instead of failing.
  fits_create_file(f.out(), ("!" + path).c_str(), &status);
  check_status(status, "creating " + path);
  write_frame_header(f.get(), header);
  // The values are physical: CFITSIO converts them to the image's type and applies BZERO, so 0 in
  // an unsigned 16-bit image is stored as -32768.
  fits_write_img(f.get(), TDOUBLE, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
  check_status(status, "writing the pixels of " + path);
  // Closing flushes buffered data, so a write error may show up only here.
  check_status(f.close(), "closing " + path);
}

}  // namespace

std::string fits_card(const std::string& key, double value, const std::string& comment) {
  return format_card([&](fitsfile* f, int* status) {
    write_key_double(f, key.c_str(), value, comment.c_str(), status);
  });
}

std::string fits_card(const std::string& key, long value, const std::string& comment) {
  return format_card([&](fitsfile* f, int* status) {
    fits_write_key_lng(f, key.c_str(), value, comment.c_str(), status);
  });
}

// Without this overload an int argument would be ambiguous, as it converts equally well to double,
// long and bool.
std::string fits_card(const std::string& key, int value, const std::string& comment) {
  return fits_card(key, static_cast<long>(value), comment);
}

std::string fits_card(const std::string& key, bool value, const std::string& comment) {
  return format_card([&](fitsfile* f, int* status) {
    fits_write_key_log(f, key.c_str(), value ? 1 : 0, comment.c_str(), status);
  });
}

std::string fits_card(const std::string& key, const std::string& value,
                      const std::string& comment) {
  return format_card([&](fitsfile* f, int* status) {
    fits_write_key_str(f, key.c_str(), value.c_str(), comment.c_str(), status);
  });
}

// NaN means not set and gives the middle of the axis in FITS pixels: 50.5 for nx = 100, 51 for nx
// = 101.
double frame_crpix1(const FrameDescription& frame) {
  return std::isnan(frame.crpix1) ? 0.5 * (frame.nx + 1) : frame.crpix1;
}

double frame_crpix2(const FrameDescription& frame) {
  return std::isnan(frame.crpix2) ? 0.5 * (frame.ny + 1) : frame.crpix2;
}

// Row-major, with RA in the first row and Dec in the second whatever coorflip says;
// write_linear_cards does the exchange. An explicit matrix overrides cdelt and crota2.
std::array<double, 4> frame_cd_matrix(const FrameDescription& frame) {
  if (frame.cd) return *frame.cd;
  double c = std::cos(frame.crota2 * kDegToRad), s = std::sin(frame.crota2 * kDegToRad);
  return {frame.cdelt1 * c, -frame.cdelt2 * s, frame.cdelt1 * s, frame.cdelt2 * c};
}

// The model takes its own copy of the reference pixel and is fitted over the present frame size,
// so changing either afterwards leaves it out of step with the frame.
void set_frame_sip(FrameDescription& frame, const SipPolynomial& a, const SipPolynomial& b,
                   int reverse_order) {
  SipModel sip;
  sip.a = a;
  sip.b = b;
  sip.crpix1 = frame_crpix1(frame);
  sip.crpix2 = frame_crpix2(frame);
  sip_fit_inverse(sip, reverse_order, frame.nx, frame.ny);
  frame.sip = sip;
}

void set_frame_sip(FrameDescription& frame, int order, double amplitude_px, int reverse_order,
                   std::uint64_t seed) {
  frame.sip = seeded_sip(order, amplitude_px, reverse_order, frame.nx, frame.ny,
                         frame_crpix1(frame), frame_crpix2(frame), seed);
}

// Listed stars come first, then the random ones. Each random star draws x, y, flux and sigma in
// that order, so a larger count leaves the earlier stars unchanged, while reordering the draws
// changes them.
std::vector<SyntheticStar> frame_stars(const FrameDescription& frame) {
  std::vector<SyntheticStar> stars = frame.stars;
  const RandomStars& r = frame.random_stars;
  SeededRandom rng(r.seed);
  for (int i = 0; i < r.count; ++i) {
    SyntheticStar s;
    // The margin keeps centres off the edges: nx = 100 with a margin of 10 gives 10.5 to 90.5.
    s.x = rng.uniform(0.5 + r.margin_px, frame.nx + 0.5 - r.margin_px);
    s.y = rng.uniform(0.5 + r.margin_px, frame.ny + 0.5 - r.margin_px);
    s.flux = rng.uniform(r.flux_min, r.flux_max);
    s.sigma = rng.uniform(r.sigma_min, r.sigma_max);
    stars.push_back(s);
  }
  return stars;
}

std::vector<double> frame_model(const FrameDescription& frame) {
  if (frame.nx <= 0 || frame.ny <= 0) throw std::invalid_argument("frame size must be positive");
  std::vector<double> plane(frame.nx * frame.ny, frame.background);
  for (const SyntheticStar& s : frame_stars(frame)) add_star(plane, frame.nx, frame.ny, s);
  return plane;
}

// The order matters: noise first, then NaN over the blank pixels, then quantise, which turns NaN
// into the blank value for integer types. The planes of a cube share the stars but draw their own
// noise.
std::vector<double> frame_pixels(const FrameDescription& frame) {
  image_type(frame);  // rejects an unsupported BITPIX early
  std::vector<double> plane = frame_model(frame);
  std::vector<double> pixels;
  pixels.reserve(plane.size() * plane_count(frame));
  SeededRandom rng(frame.noise_seed);
  for (long iz = 0; iz < plane_count(frame); ++iz)
    for (double v : plane)
      pixels.push_back(frame.noise_sigma > 0 ? v + frame.noise_sigma * rng.gaussian() : v);
  set_nan_pixels(frame, pixels);
  for (double& v : pixels) v = quantise(frame, v);
  return pixels;
}

void write_frame_header(fitsfile* f, const FrameDescription& frame) {
  int status = 0;
  long naxes[3] = {frame.nx, frame.ny, frame.nz};
  fits_create_img(f, image_type(frame), frame.nz > 0 ? 3 : 2, naxes, &status);
  // Floating types store NaN itself, so only integer images need a BLANK card.
  if (frame.bitpix > 0 && !frame.nan_pixels.empty())
    fits_write_key_lng(f, "BLANK", blank_value(frame), "stored value of blank pixels", &status);
  write_wcs_cards(f, frame, &status);
  for (const std::string& card : frame.extra_cards) fits_write_record(f, card.c_str(), &status);
  // Checked before the deletions because the loop below clears KEY_NO_EXIST, and an earlier error
  // should not be lost there.
  check_status(status, "writing the frame header");
  for (const std::string& key : frame.omit_keywords) {
    fits_delete_key(f, key.c_str(), &status);
    // A keyword that is not in the header counts as dropped. The status must go back to 0, or
    // CFITSIO would skip the remaining deletions.
    if (status == KEY_NO_EXIST) {
      status = 0;
      fits_clear_errmsg();
    }
  }
  check_status(status, "dropping keywords from the frame header");
}

void write_frame(const std::string& path, const FrameDescription& frame) {
  write_image_file(path, frame, frame_pixels(frame));
}

std::string frame_header_string(const FrameDescription& frame) {
  FitsFile f = open_memory_file();
  write_frame_header(f.get(), frame);
  int status = 0, nkeys = 0;
  char* text = nullptr;
  fits_hdr2str(f.get(), 0, nullptr, 0, &text, &nkeys, &status);
  check_status(status, "making the header string");
  std::string header(text);
  // CFITSIO allocated the text, so it is copied first and then released with CFITSIO's own
  // routine.
  fits_free_memory(text, &status);
  return header;
}

std::vector<double> uncertainty_pixels(const FrameDescription& frame) {
  // Rounded to float because the image is written with BITPIX -32; the array then equals what the
  // file holds.
  std::vector<double> pixels(frame.nx * frame.ny * plane_count(frame),
                             static_cast<double>(static_cast<float>(frame.noise_sigma)));
  set_nan_pixels(frame, pixels);
  return pixels;
}

void write_uncertainty_image(const std::string& path, const FrameDescription& frame) {
  FrameDescription header = frame;
  header.bitpix = -32;
  header.unsigned16 = false;
  write_image_file(path, header, uncertainty_pixels(frame));
}

std::vector<double> mask_pixels(const FrameDescription& frame, const std::vector<MaskBits>& set,
                                long fill) {
  std::vector<long> values(frame.nx * frame.ny, fill);
  for (const MaskBits& m : set) {
    check_index(frame, m.ix, m.iy, 0);
    // Bits are combined with the fill and with earlier entries for the same pixel: fill 1 and bits
    // 4 give 5.
    values[m.iy * frame.nx + m.ix] |= m.bits;
  }
  return std::vector<double>(values.begin(), values.end());
}

namespace {

void write_mask_as(const std::string& path, const FrameDescription& frame,
                   const std::vector<MaskBits>& set, int bitpix, bool unsigned16, long fill) {
  FrameDescription header = frame;
  header.nz = 0;
  header.bitpix = bitpix;
  header.unsigned16 = unsigned16;
  // Without blank pixels no BLANK card is written; in an 8-bit mask it would declare the value 0
  // blank.
  header.nan_pixels.clear();
  std::vector<double> values = mask_pixels(frame, set, fill);
  double lo, hi;
  integer_range(header, &lo, &hi);
  // Values out of range are refused, not clamped, since clamping would set other bits. 32768 fits
  // the unsigned 16-bit type but not the signed one.
  for (double v : values)
    if (v < lo || v > hi)
      throw std::out_of_range("mask value does not fit BITPIX " + std::to_string(bitpix));
  write_image_file(path, header, values);
}

}  // namespace

void write_mask(const std::string& path, const FrameDescription& frame,
                const std::vector<MaskBits>& set, int bitpix, long fill) {
  // image_type would accept -32 and -64 as well, so floating types have to be turned away here.
  if (bitpix != 8 && bitpix != 16 && bitpix != 32)
    throw std::invalid_argument("mask BITPIX must be 8, 16 or 32");
  write_mask_as(path, frame, set, bitpix, false, fill);
}

void write_mask_unsigned16(const std::string& path, const FrameDescription& frame,
                           const std::vector<MaskBits>& set, long fill) {
  write_mask_as(path, frame, set, 16, true, fill);
}

WcsPtr frame_wcs(const FrameDescription& frame, bool libwcs_applies_sip) {
  std::string header = frame_header_string(frame);
  WcsPtr wcs(wcsinit(header.c_str()));
  if (!wcs) throw std::runtime_error("wcsinit made no WCS of the frame header");
  // The mapping functions below apply the SIP terms themselves, so a record passed to them needs
  // libwcs' own correction switched off, or the distortion would count twice.
  if (!libwcs_applies_sip) wcs->distcode = DISTORT_NONE;
  return wcs;
}

// Builds a new record through an in-memory header on each call; for many points, make one with
// frame_wcs and use the other overload.
void frame_pixel_to_sky(const FrameDescription& frame, double x, double y, double* ra,
                        double* dec) {
  WcsPtr wcs = frame_wcs(frame);
  frame_pixel_to_sky(frame, wcs.get(), x, y, ra, dec);
}

void frame_pixel_to_sky(const FrameDescription& frame, WorldCoor* wcs, double x, double y,
                        double* ra, double* dec) {
  // SIP works on pixel offsets, so it comes before the linear matrix and the projection;
  // frame_sky_to_pixel goes through the same steps backwards.
  if (frame.sip) sip_forward(*frame.sip, x, y, &x, &y);
  pix2wcs(wcs, x, y, ra, dec);
}

bool frame_sky_to_pixel(const FrameDescription& frame, double ra, double dec, double* x,
                        double* y) {
  WcsPtr wcs = frame_wcs(frame);
  return frame_sky_to_pixel(frame, wcs.get(), ra, dec, x, y);
}

bool frame_sky_to_pixel(const FrameDescription& frame, WorldCoor* wcs, double ra, double dec,
                        double* x, double* y) {
  int offscale = 0;
  double ux, uy;
  wcs2pix(wcs, ra, dec, &ux, &uy, &offscale);
  *x = ux;
  *y = uy;
  if (offscale == 1) return false;  // 2 only means off the image
  if (!frame.sip) return true;
  return sip_forward_solve(*frame.sip, ux, uy, x, y);
}

// The position may lie outside the image, since only an unmappable point is an error; add_star
// then keeps whatever part of the star reaches the frame.
SyntheticStar star_at_sky(const FrameDescription& frame, double ra, double dec, double flux,
                          double sigma) {
  SyntheticStar s;
  if (!frame_sky_to_pixel(frame, ra, dec, &s.x, &s.y))
    throw std::runtime_error("star_at_sky: the sky point cannot be mapped onto the frame");
  s.flux = flux;
  s.sigma = sigma;
  return s;
}

}  // namespace skyweave::synth
