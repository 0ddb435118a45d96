// Synthetic FITS frames for tests: a plain description of a frame (size,
// pixel type, world coordinates, optional SIP distortion, stars, background,
// noise, blank pixels), the writer of the frame, its uncertainty image and
// bit masks, the same header as an in-memory header string, and a libwcs
// world-coordinate record of the frame for independent predictions.
//
// Pixel conventions:
//   - Positions (star centres, SIP, WCS) are FITS pixel coordinates: the
//     first pixel's centre is (1.0, 1.0); pixel i covers i - 0.5 .. i + 0.5.
//   - Pixel arrays and pixel lists use 0-based indices: pixel (ix, iy, iz)
//     is element iz*nx*ny + iy*nx + ix and has its centre at FITS position
//     (ix + 1, iy + 1).
//
// The header is written by one routine (write_frame_header) for the file
// writer and for the header string, so both hold the same cards.
#pragma once

#include <fitsio.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/sip_fixture.h"

namespace skyweave::synth {

enum class FrameProjection { kTan, kSin, kZea };

// How the linear part of the WCS is written.
enum class LinearForm {
  kCd,          // CD1_1, CD1_2, CD2_1, CD2_2
  kCdeltCrota,  // CDELT1, CDELT2, CROTA2 (flipped: CROTA1 too, the same value,
                //  since libwcs takes the rotation of the latitude axis)
};

// A Gaussian star: total flux `flux` (pixel values summed, before
// quantisation), sigma in pixels, centre in FITS pixel coordinates of the
// detector (that is, where it is seen, distortion included).
struct SyntheticStar {
  double x = 0.0;
  double y = 0.0;
  double flux = 0.0;
  double sigma = 1.0;
};

// Stars drawn from a seed: centres uniform over the frame at least
// margin_px inside its edges, flux and sigma uniform in their ranges.
struct RandomStars {
  int count = 0;
  std::uint64_t seed = 1;
  double flux_min = 100.0, flux_max = 1000.0;
  double sigma_min = 1.0, sigma_max = 2.0;
  double margin_px = 5.0;
};

// 0-based pixel index; iz = -1 means every plane.
struct PixelIndex {
  long ix = 0;
  long iy = 0;
  long iz = -1;
};

struct FrameDescription {
  // Size and pixel type. nz = 0 writes a two-axis image; nz >= 1 a cube
  // with NAXIS = 3 and NAXIS3 = nz.
  long nx = 64, ny = 64, nz = 0;
  int bitpix = -32;         // 8, 16, 32, -32 or -64
  bool unsigned16 = false;  // with bitpix 16: unsigned, BZERO = 32768

  // World coordinates (the sky is always described with RA/Dec in that
  // order; coorflip only changes how the header writes it).
  FrameProjection projection = FrameProjection::kTan;
  LinearForm form = LinearForm::kCd;
  // First axis DEC: CTYPE1 'DEC--xxx', CRVAL1 = dec, the matrix rows
  // exchanged; the pixels map to the same sky as the unflipped frame.
  bool coorflip = false;
  double ra = 150.0;  // reference point [deg]
  double dec = 2.0;
  double crpix1 = std::numeric_limits<double>::quiet_NaN();  // NaN: (nx + 1) / 2
  double crpix2 = std::numeric_limits<double>::quiet_NaN();  // NaN: (ny + 1) / 2
  double cdelt1 = -1.0 / 3600.0;  // [deg/px], RA axis (negative: east to the left)
  double cdelt2 = 1.0 / 3600.0;   // [deg/px], Dec axis
  double crota2 = 0.0;            // [deg]
  // Explicit matrix (CD1_1, CD1_2, CD2_1, CD2_2 for RA/Dec order) that
  // replaces cdelt/crota2; only with form kCd (throws otherwise).
  std::optional<std::array<double, 4>> cd;
  double equinox = 2000.0;
  // SIP distortion: CTYPEs end in "-SIP" and A/B (and AP/BP when their
  // order is not 0) are written. Use set_frame_sip so crpix matches.
  std::optional<SipModel> sip;

  // Content (every plane the same model with its own noise).
  double background = 0.0;
  std::vector<SyntheticStar> stars;
  RandomStars random_stars;
  double noise_sigma = 0.0;  // Gaussian noise per pixel
  std::uint64_t noise_seed = 1;
  std::vector<PixelIndex> nan_pixels;  // NaN in float images; the BLANK value in integer ones

  // Extra header cards, written as given after the WCS cards (each up to
  // 80 characters, e.g. from fits_card). Then, for tests of missing
  // keywords, the first card of each omitted keyword is dropped; since the
  // WCS cards come first, an extra card of the same keyword plus its name in
  // omit_keywords replaces a WCS card (e.g. CTYPE1 = 'RA---TAN-TPV').
  std::vector<std::string> extra_cards;
  std::vector<std::string> omit_keywords;
};

// A formatted 80-character header card, as CFITSIO writes it.
std::string fits_card(const std::string& key, double value, const std::string& comment = "");
std::string fits_card(const std::string& key, long value, const std::string& comment = "");
std::string fits_card(const std::string& key, int value, const std::string& comment = "");
std::string fits_card(const std::string& key, bool value,
                      const std::string& comment = "");  // T / F
std::string fits_card(const std::string& key, const std::string& value,
                      const std::string& comment = "");
// A string literal would otherwise pick the bool form and write T.
inline std::string fits_card(const std::string& key, const char* value,
                             const std::string& comment = "") {
  return fits_card(key, std::string(value), comment);
}

// Reference pixel with the NaN defaults resolved.
double frame_crpix1(const FrameDescription& frame);
double frame_crpix2(const FrameDescription& frame);

// Linear matrix in RA/Dec order (CD1_1, CD1_2, CD2_1, CD2_2 of the unflipped
// frame) [deg/px]: the explicit cd, or the one cdelt/crota2 describe
// (CD1_1 = CDELT1 cos r, CD1_2 = -CDELT2 sin r, CD2_1 = CDELT1 sin r,
// CD2_2 = CDELT2 cos r).
std::array<double, 4> frame_cd_matrix(const FrameDescription& frame);

// Sets frame.sip from A/B with AP/BP of `reverse_order` fitted over the
// frame (set nx, ny and crpix first). The fit residual is in
// frame.sip->inverse_residual_px.
void set_frame_sip(FrameDescription& frame, const SipPolynomial& a, const SipPolynomial& b,
                   int reverse_order);
// The same with a seeded distortion (see seeded_sip).
void set_frame_sip(FrameDescription& frame, int order, double amplitude_px, int reverse_order,
                   std::uint64_t seed = 1);

// The explicit stars followed by the seeded ones.
std::vector<SyntheticStar> frame_stars(const FrameDescription& frame);

// Noise-free model of one plane (nx*ny): background plus stars, each pixel
// the integral of the Gaussians over the pixel's area.
std::vector<double> frame_model(const FrameDescription& frame);

// The pixels exactly as the written file holds them, read back as doubles
// (nx*ny*max(nz,1)): model plus seeded noise, NaN pixels set, then quantised
// to the pixel type (integers rounded and clamped; blanks as the BLANK value,
// whose card is written when there are NaN pixels: 0 for 8 bits, -32768
// stored (physical 0 when unsigned) for 16, INT32_MIN for 32; floats through
// float for -32).
std::vector<double> frame_pixels(const FrameDescription& frame);

// Writes the primary header of `frame` (the image HDU with its size and
// pixel type, then the WCS, SIP and extra cards) into an empty open file.
// Throws std::runtime_error on a CFITSIO error.
void write_frame_header(fitsfile* f, const FrameDescription& frame);

// Writes the frame to `path` (replacing any file). Throws on error.
void write_frame(const std::string& path, const FrameDescription& frame);

// The frame's header as a header string: 80-character cards one after the
// other, without line ends, ending with the END card, exactly as CFITSIO's
// fits_hdr2str returns it for the written file.
std::string frame_header_string(const FrameDescription& frame);

// Uncertainty image values: noise_sigma everywhere (plane count as the
// frame), NaN at the frame's NaN pixels; stored as BITPIX -32 through float.
std::vector<double> uncertainty_pixels(const FrameDescription& frame);
// Writes them with the frame's size and WCS header (BITPIX -32).
void write_uncertainty_image(const std::string& path, const FrameDescription& frame);

// One set of mask bits at a 0-based pixel (iz ignored: masks have one plane).
struct MaskBits {
  long ix = 0;
  long iy = 0;
  long bits = 0;
};

// Mask values (nx*ny): `fill` everywhere, then each entry's bits OR-ed in.
std::vector<double> mask_pixels(const FrameDescription& frame, const std::vector<MaskBits>& set,
                                long fill = 0);
// Writes an integer bit mask of the frame's nx x ny (one plane) with its WCS
// header; bitpix 8, 16 or 32. Throws when a value does not fit the type.
void write_mask(const std::string& path, const FrameDescription& frame,
                const std::vector<MaskBits>& set, int bitpix = 16, long fill = 0);
// The same mask stored unsigned (BITPIX 16, BZERO 32768): values 0 .. 65535,
// so bit 15 is the value 32768.
void write_mask_unsigned16(const std::string& path, const FrameDescription& frame,
                           const std::vector<MaskBits>& set, long fill = 0);

// The libwcs record that wcsinit makes of frame_header_string(frame). Unless
// `libwcs_applies_sip`, its distcode is cleared, so pix2wcs/wcs2pix are the
// linear WCS and projection only (libwcstools applies SIP itself when CTYPE
// ends in "-SIP"). Throws when wcsinit makes no record.
WcsPtr frame_wcs(const FrameDescription& frame, bool libwcs_applies_sip = false);

// Sky position [deg] of the detector position (x, y): SIP forward with our
// evaluator, then libwcs without distortion.
void frame_pixel_to_sky(const FrameDescription& frame, double x, double y, double* ra, double* dec);
// Detector position of a sky point: libwcs without distortion, then the exact
// inverse of the forward SIP. Positions off the image are returned as well;
// returns false only when libwcs cannot project the point (off-scale flag 1)
// or the inversion fails.
bool frame_sky_to_pixel(const FrameDescription& frame, double ra, double dec, double* x, double* y);
// The same two mappings with the frame's record from frame_wcs(frame)
// (made once for many points: wcsinit is the slow part).
void frame_pixel_to_sky(const FrameDescription& frame, WorldCoor* wcs, double x, double y,
                        double* ra, double* dec);
bool frame_sky_to_pixel(const FrameDescription& frame, WorldCoor* wcs, double ra, double dec,
                        double* x, double* y);
// A star at a sky position (its detector position as frame_sky_to_pixel
// gives it); throws when the point cannot be mapped.
SyntheticStar star_at_sky(const FrameDescription& frame, double ra, double dec, double flux,
                          double sigma);

}  // namespace skyweave::synth
