// The synthetic mosaic data set.
#include "synth/synthsky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "synth/seeded_random.h"
#include "synth/synthsky_photometry.h"
#include "synth/synthsky_pointing.h"
#include "synth/text_files.h"

using skyweave::synth::FrameDescription;
using skyweave::synth::LinearForm;
using skyweave::synth::SyntheticStar;

namespace {

constexpr double kDeg = M_PI / 180.0;

using SkyStar = SynthStar;

// Declared early because sky_stars needs the frames' geometry to test candidates before any star
// exists.
FrameDescription frame_at(const SynthSpec& spec, int i);

// Whether a star at (ra, dec) is clear of every frame edge by `clearance`
// pixels and inside at least one frame (the frames' libwcs records given).
bool clear_of_edges(const SynthSpec& spec, const std::vector<FrameDescription>& frames,
                    const std::vector<skyweave::WcsPtr>& wcs, double ra, double dec) {
  const double c = spec.star_clearance_px;
  bool held = false;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const FrameDescription& f = frames[k];
    double x = 0.0, y = 0.0;
    // The records in wcs must be in the order of frames. A position that cannot be projected into
    // one of the frames rejects the star.
    if (!skyweave::synth::frame_sky_to_pixel(f, wcs[k].get(), ra, dec, &x, &y)) return false;
    // Signed distance to the nearest edge, negative outside. In a 128-pixel frame with y well
    // inside, x = 1 gives 0.5 and x = 135 gives -6.5; a clearance of 6 rejects the first and lets
    // the second pass as far enough outside.
    const double inside =
        std::min(std::min(x - 0.5, f.nx + 0.5 - x), std::min(y - 0.5, f.ny + 0.5 - y));
    if (inside > -c && inside < c) return false;  // its light would cross the edge
    held = held || inside >= c;
  }
  // Being clear of the edges is not enough: a star outside all the frames is refused too.
  return held;
}

bool clear_of_stars(const std::vector<SkyStar>& stars, const SkyStar& s, double min_deg) {
  for (const SkyStar& t : stars) {
    // Flat-sky distance, good for the small separations tested here. RA is not wrapped at 360,
    // which works because sky_stars adds its offsets to spec.ra without wrapping either.
    const double dx = (t.ra - s.ra) * std::cos(s.dec * kDeg), dy = t.dec - s.dec;
    if (dx * dx + dy * dy < min_deg * min_deg) return false;
  }
  return true;
}

// The result depends on the spec alone. The star table and the frames each call this anew and
// agree only because the same seed repeats the same draws.
std::vector<SkyStar> sky_stars(const SynthSpec& spec) {
  skyweave::synth::SeededRandom rng(spec.seed);
  // Reaches past the outer columns, whose centres lie 1.5 steps out. With steps of 100 arcsec and
  // 64 pixels of 2 arcsec, half is 328 arcsec, while an unrotated outer column ends at 214.
  const double half = (2.0 * spec.step_arcsec + spec.size * spec.pixel_arcsec) / 3600.0;
  const bool clear = spec.star_clearance_px > 0.0;
  std::vector<FrameDescription> frames;
  std::vector<skyweave::WcsPtr> wcs;
  // The frames are needed only for the edge test, so nothing is built without a clearance. Each
  // WCS record is made once here rather than for every candidate.
  for (int i = 0; clear && i < spec.frames; ++i) {
    frames.push_back(frame_at(spec, i));
    wcs.push_back(skyweave::synth::frame_wcs(frames.back()));
  }
  // Two stars that each keep a clearance need twice that between them. The larger demand wins:
  // clearance 6 and separation 10 give 12 pixels.
  const double min_px =
      std::max(clear ? 2.0 * spec.star_clearance_px : 0.0, spec.star_separation_px);
  const double min_deg = min_px * spec.pixel_arcsec / 3600.0;
  std::vector<SkyStar> stars;
  // At most 200 attempts per requested star, so a tight spec ends with fewer stars instead of
  // looping forever.
  for (int k = 0; static_cast<int>(stars.size()) < spec.stars && k < 200 * spec.stars; ++k) {
    SkyStar s;
    s.dec = spec.dec + rng.uniform(-half, half);
    // Dividing by cos(dec) keeps the field equally wide on the sky: at dec 60 the RA range
    // doubles.
    s.ra = spec.ra + rng.uniform(-half, half) / std::cos(spec.dec * kDeg);
    // Flux and sigma are drawn before the tests, so each attempt makes the same four calls whether
    // it is kept or not. Reordering them changes the whole data set.
    s.flux = rng.uniform(500.0, 5000.0);
    s.sigma = rng.uniform(spec.star_sigma_min, spec.star_sigma_max);
    // A star too close to one already kept, or to a frame edge, is drawn again.
    if (min_px > 0.0 && !clear_of_stars(stars, s, min_deg)) continue;
    if (clear && !clear_of_edges(spec, frames, wcs, s.ra, s.dec)) continue;
    stars.push_back(s);
  }
  return stars;
}

FrameDescription frame_at(const SynthSpec& spec, int i) {
  const int columns = 4;
  // Frames fill rows of four. Frame 5 is column 1 of row 1, so dx is -0.5 step and dy is 0; twelve
  // frames are centred on spec.dec.
  const double dx = (i % columns - 1.5) * spec.step_arcsec / 3600.0;
  const double dy = (i / columns - 1.0) * spec.step_arcsec / 3600.0;
  FrameDescription f;
  f.nx = f.ny = spec.size;
  f.form = LinearForm::kCdeltCrota;
  f.ra = spec.ra + dx / std::cos(spec.dec * kDeg);
  f.dec = spec.dec + dy;
  f.cdelt1 = -spec.pixel_arcsec / 3600.0;
  f.cdelt2 = spec.pixel_arcsec / 3600.0;
  // Spreads the angles evenly from -max_rotation to +max_rotation: five frames with a maximum of 2
  // get -2, -1, 0, 1 and 2. A single frame gets 0, which also avoids dividing by zero.
  f.crota2 = spec.frames > 1 ? spec.max_rotation * (2.0 * i / (spec.frames - 1) - 1.0) : 0.0;
  skyweave::synth::set_frame_sip(f, spec.sip_order, spec.sip_amplitude_px, spec.sip_reverse_order,
                                 spec.seed + 100 + i);
  f.background = spec.background;
  f.noise_sigma = spec.noise_sigma;
  // Distortion, noise, hits and offsets start from seed + 100, 1000, 5000 and 7000. The per-frame
  // distortion and noise seeds stay distinct for up to 900 frames.
  f.noise_seed = spec.seed + 1000 + i;
  // ZODY_EST carries the common background. synth_frames adds the frame's own offset to
  // f.background afterwards, so the card does not include it.
  f.extra_cards = {
      skyweave::synth::fits_card("INSTRUME", std::string("KORU"), "instrument"),
      skyweave::synth::fits_card("CHNLNUM", 1, "channel number"),
      skyweave::synth::fits_card("UTCS_OBS", 1.0e8 + 100.0 * i, "[s] observation start time"),
      skyweave::synth::fits_card("ZODY_EST", spec.background, "zodiacal background estimate")};
  if (!spec.bunit.empty()) {
    f.extra_cards.push_back(skyweave::synth::fits_card("BUNIT", spec.bunit, "pixel unit"));
  }
  return f;
}

void add_stars(const std::vector<SkyStar>& sky, FrameDescription* f) {
  // Stars just outside are kept because their wings can still reach the frame; 10 pixels is five
  // sigma for a star of sigma 2.
  const double margin = 10.0;
  // Built from the frame as it stands, so pointing and distortion must be set before the stars are
  // added.
  const skyweave::WcsPtr wcs = skyweave::synth::frame_wcs(*f);
  for (const SkyStar& s : sky) {
    double x = 0.0, y = 0.0;
    if (!skyweave::synth::frame_sky_to_pixel(*f, wcs.get(), s.ra, s.dec, &x, &y)) continue;
    if (x < 0.5 - margin || x > f->nx + 0.5 + margin) continue;
    if (y < 0.5 - margin || y > f->ny + 0.5 + margin) continue;
    f->stars.push_back(SyntheticStar{x, y, s.flux, s.sigma});
  }
}

std::string real(double v) {
  char text[40];
  // Twelve significant digits leave nine decimals for an RA of 210 degrees, a few microarcseconds.
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

std::string cell(const std::string& s) {
  const std::size_t width = 18;
  // Longer text is not cut and would push later columns out of line. A value such as
  // -1.23456789012e-05 fills the 18 characters exactly.
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::string synth_frame_name(int i) {
  char name[32];
  // Numbers start at 1 and have at least two digits: index 0 gives frame_01.fits, index 99 gives
  // frame_100.fits.
  std::snprintf(name, sizeof name, "frame_%02d.fits", i + 1);
  return name;
}

std::string synth_unc_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%02d_unc.fits", i + 1);
  return name;
}

std::string synth_mask_name(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%02d_mask.fits", i + 1);
  return name;
}

std::vector<skyweave::synth::MaskBits> synth_mask_bits(const std::vector<SynthHit>& hits,
                                                       int frame) {
  std::vector<skyweave::synth::MaskBits> bits;
  // Steps through the whole list before looking at the frame, so hits 0, 2 and 4 are masked and 1,
  // 3 and 5 are not, whichever frames they lie in.
  for (std::size_t k = 0; k < hits.size(); k += 2) {
    const SynthHit& h = hits[k];
    if (h.frame != frame) continue;
    // FITS positions become 0-based indices. The cast loses nothing for hits from add_hits, which
    // lie on whole pixels.
    bits.push_back({static_cast<long>(h.x) - 1, static_cast<long>(h.y) - 1, 1});
  }
  return bits;
}

namespace {

// Frames whose pixel grid holds (ra, dec) at least 3 pixels inside.
std::vector<int> covering(const std::vector<FrameDescription>& frames, double ra, double dec) {
  std::vector<int> out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    double x = 0, y = 0;
    const FrameDescription& f = frames[i];
    if (!skyweave::synth::frame_sky_to_pixel(f, ra, dec, &x, &y)) continue;
    // Pixel 4 has three pixels before it and pixel nx - 3 has three after it.
    if (x >= 4 && y >= 4 && x <= f.nx - 3 && y <= f.ny - 3) out.push_back(static_cast<int>(i));
  }
  return out;
}

// Hits at seeded sky positions that four frames or more cover, spread over
// those frames in turn, each on a pixel centre with nearly all its charge.
void add_hits(const SynthSpec& spec, std::vector<FrameDescription>* frames,
              std::vector<SynthHit>* hits) {
  skyweave::synth::SeededRandom rng(spec.seed + 5000);
  const double reach = 1.5 * spec.step_arcsec / 3600.0;
  // Gives up after 100 tries per requested hit, so poor overlap yields fewer hits; with under four
  // frames there are none.
  for (int tries = 0; static_cast<int>(hits->size()) < spec.hits && tries < 100 * spec.hits;
       ++tries) {
    const double dec = spec.dec + rng.uniform(-reach, reach);
    const double ra = spec.ra + rng.uniform(-reach, reach) / std::cos(spec.dec * kDeg);
    const std::vector<int> in = covering(*frames, ra, dec);
    if (in.size() < 4) continue;
    SynthHit h;
    // The count of hits so far picks the frame: the third hit, with five covering frames, goes to
    // in[2].
    h.frame = in[hits->size() % in.size()];
    FrameDescription& f = (*frames)[static_cast<std::size_t>(h.frame)];
    skyweave::synth::frame_sky_to_pixel(f, ra, dec, &h.x, &h.y);
    // Rounding moves the hit to a pixel centre; a source this narrow between two pixels would
    // split its charge.
    h.x = std::round(h.x);
    h.y = std::round(h.y);
    // The sky position is computed again after rounding, so the table gives the place of the pixel
    // centre and not the one drawn.
    skyweave::synth::frame_pixel_to_sky(f, h.x, h.y, &h.ra, &h.dec);
    // The flux scales with the noise, so a spec without noise gives hits of zero flux.
    f.stars.push_back(SyntheticStar{h.x, h.y, spec.hit_sigmas * spec.noise_sigma, 0.15});
    hits->push_back(h);
  }
}

}  // namespace

std::string synth_hits_table(const std::vector<SynthHit>& hits) {
  // Bars in the two header lines and blanks in the rows stand at the same offsets, which keeps the
  // columns aligned.
  std::string text = "|" + cell("frame") + "|" + cell("x") + "|" + cell("y") + "|" + cell("ra") +
                     "|" + cell("dec") + "|\n|" + cell("i") + "|" + cell("d") + "|" + cell("d") +
                     "|" + cell("d") + "|" + cell("d") + "|\n";
  for (const SynthHit& h : hits) {
    text += " " + cell(std::to_string(h.frame + 1)) + " " + cell(real(h.x)) + " " +
            cell(real(h.y)) + " " + cell(real(h.ra)) + " " + cell(real(h.dec)) + " \n";
  }
  return text;
}

namespace {

std::string star_rows(const std::vector<SkyStar>& stars) {
  std::string text = "|" + cell("ra") + "|" + cell("dec") + "|" + cell("flux") + "|\n|" +
                     cell("d") + "|" + cell("d") + "|" + cell("d") + "|\n";
  for (const SkyStar& s : stars) {
    text += " " + cell(real(s.ra)) + " " + cell(real(s.dec)) + " " + cell(real(s.flux)) + " \n";
  }
  return text;
}

constexpr double kSpikeFlux = 4000.0;

// The spike's detector position in its frame (FITS pixels).
SyntheticStar spike_in_frame(const SynthSpec& spec) {
  // Shared by synth_frames and synth_spike_table so that image and table agree. A size of 100 puts
  // the spike at (37, 61).
  return SyntheticStar{spec.size * 0.37, spec.size * 0.61, kSpikeFlux, 0.15};
}

}  // namespace

std::vector<SynthStar> synth_sky_stars(const SynthSpec& spec) { return sky_stars(spec); }

std::string synth_stars_table(const SynthSpec& spec) { return star_rows(sky_stars(spec)); }

// The spike's sky position and flux, then its frame (from 1) and its
// detector position in that frame (FITS pixels), named as in hits.tbl.
std::string synth_spike_table(const SynthSpec& spec) {
  std::string text = "|" + cell("ra") + "|" + cell("dec") + "|" + cell("flux") + "|" +
                     cell("frame") + "|" + cell("x") + "|" + cell("y") + "|\n|" + cell("d") + "|" +
                     cell("d") + "|" + cell("d") + "|" + cell("i") + "|" + cell("d") + "|" +
                     cell("d") + "|\n";
  // Outside the range of frames the table keeps only its header, just as synth_frames then adds no
  // spike.
  if (spec.spike_frame >= 0 && spec.spike_frame < spec.frames) {
    const SyntheticStar s = spike_in_frame(spec);
    double ra = 0.0, dec = 0.0;
    skyweave::synth::frame_pixel_to_sky(frame_at(spec, spec.spike_frame), s.x, s.y, &ra, &dec);
    text += " " + cell(real(ra)) + " " + cell(real(dec)) + " " + cell(real(s.flux)) + " " +
            cell(std::to_string(spec.spike_frame + 1)) + " " + cell(real(s.x)) + " " +
            cell(real(s.y)) + " \n";
  }
  return text;
}

std::vector<double> synth_offsets(const SynthSpec& spec) {
  // A sequence of its own, so that the rest of the data set does not change.
  skyweave::synth::SeededRandom rng(spec.seed + 7000);
  std::vector<double> offsets;
  // Without a range the vector still holds one zero per frame, so callers can index it by frame.
  for (int i = 0; i < spec.frames; ++i) {
    offsets.push_back(spec.offset_range > 0.0 ? rng.uniform(-spec.offset_range, spec.offset_range)
                                              : 0.0);
  }
  return offsets;
}

std::string synth_offsets_table(const SynthSpec& spec) {
  std::string text =
      "|" + cell("frame") + "|" + cell("offset") + "|\n|" + cell("i") + "|" + cell("d") + "|\n";
  const std::vector<double> offsets = synth_offsets(spec);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    text += " " + cell(std::to_string(i + 1)) + " " + cell(real(offsets[i])) + " \n";
  }
  return text;
}

std::vector<FrameDescription> synth_frames(const SynthSpec& spec, std::vector<SynthHit>* hits) {
  const std::vector<SkyStar> sky = sky_stars(spec);
  const std::vector<double> offsets = synth_offsets(spec);
  std::vector<FrameDescription> frames;
  for (int i = 0; i < spec.frames; ++i) {
    FrameDescription f = frame_at(spec, i);
    f.background += offsets[static_cast<std::size_t>(i)];
    add_stars(sky, &f);
    if (i == spec.spike_frame) {
      // A cosmic-ray-like hit: nearly all its charge in one pixel.
      f.stars.push_back(spike_in_frame(spec));
    }
    frames.push_back(f);
  }
  std::vector<SynthHit> placed;
  // Runs after the loop because a hit's position is tested against the complete set of frames.
  if (spec.hits > 0) add_hits(spec, &frames, &placed);
  // Replaces what the caller's vector held; null means the hits are not wanted.
  if (hits != nullptr) *hits = placed;
  return frames;
}

std::string synth_multi_frame_table(const std::vector<FrameDescription>& frames) {
  const char* names[] = {"image_id", "crval1", "crval2", "crpix1", "crpix2",    "crota2",
                         "cdelt1",   "cdelt2", "naxis1", "naxis2", "proj_type", "coorsys"};
  const char* types[] = {"i", "d", "d", "d", "d", "d", "d", "d", "i", "i", "c", "c"};
  std::string text = "\\int N_Images = " + std::to_string(frames.size()) + "\n|";
  std::string type_row = "|";
  // The names, types and cells arrays are matched by position, so a new column has to go into all
  // three and into this count.
  for (int c = 0; c < 12; ++c) {
    text += cell(names[c]) + "|";
    type_row += cell(types[c]) + "|";
  }
  text += "\n" + type_row + "\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameDescription& f = frames[i];
    const std::string cells[] = {std::to_string(i + 1),
                                 real(f.ra),
                                 real(f.dec),
                                 real(skyweave::synth::frame_crpix1(f)),
                                 real(skyweave::synth::frame_crpix2(f)),
                                 real(f.crota2),
                                 real(f.cdelt1),
                                 real(f.cdelt2),
                                 std::to_string(f.nx),
                                 std::to_string(f.ny),
                                 "TAN",
                                 "J2000"};
    std::string line = " ";
    for (const std::string& c : cells) line += cell(c) + " ";
    text += line + "\n";
  }
  return text;
}

void synth_write_dataset(const SynthSpec& spec, const std::string& dir) {
  std::filesystem::create_directories(dir);
  std::vector<SynthHit> hits;
  // The true frames are kept beside the ones written: the hits come from them, and
  // synth_write_pointing_set needs them at the end.
  const std::vector<FrameDescription> truth = synth_frames(spec, &hits);
  // The pixels follow the true pointing, the headers a perturbed one.
  const std::vector<FrameDescription> frames =
      spec.pointing_error ? synth_header_pointing(spec, truth) : truth;
  std::vector<std::string> names, uncs, masks;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const int k = static_cast<int>(i);
    names.push_back(dir + "/" + synth_frame_name(k));
    uncs.push_back(dir + "/" + synth_unc_name(k));
    skyweave::synth::write_frame(names.back(), frames[i]);
    skyweave::synth::write_uncertainty_image(uncs.back(), frames[i]);
    if (spec.hits > 0) {
      masks.push_back(dir + "/" + synth_mask_name(k));
      // A frame without flagged hits gets a mask as well, which keeps masks.lst in step with
      // frames.lst.
      skyweave::synth::write_mask(masks.back(), frames[i], synth_mask_bits(hits, k));
    }
  }
  skyweave::synth::write_list_file(dir + "/frames.lst", names);
  skyweave::synth::write_list_file(dir + "/uncs.lst", uncs);
  if (spec.hits > 0) skyweave::synth::write_list_file(dir + "/masks.lst", masks);
  skyweave::synth::write_text_file(dir + "/frames.tbl", synth_multi_frame_table(frames));
  if (spec.hits > 0) skyweave::synth::write_text_file(dir + "/hits.tbl", synth_hits_table(hits));
  skyweave::synth::write_text_file(dir + "/stars.tbl", synth_truth_table(spec));
  // One PRF can describe the stars only if they share a sigma. The exact comparison suits two
  // values set alike in the spec.
  if (spec.star_sigma_min == spec.star_sigma_max) synth_write_prf(spec, dir);
  if (spec.offset_range > 0.0) {
    skyweave::synth::write_text_file(dir + "/offsets.tbl", synth_offsets_table(spec));
  }
  skyweave::synth::write_text_file(dir + "/spike.tbl", synth_spike_table(spec));
  synth_write_pointing_set(spec, truth, dir);
}

std::string synth_grf_table(const SynthGrid& g) {
  char text[1024];
  // CDELT is printed with an exponent because it is small: one arcsecond in degrees would keep
  // only seven significant digits with ten decimals.
  std::snprintf(text, sizeof text,
                "\\char PROJTYPE = TAN\n\\real CRVAL1 = %.10f\n\\real CRVAL2 = %.10f\n"
                "\\real CRPIX1 = %.6f\n\\real CRPIX2 = %.6f\n\\real CROTA2 = %.8f\n"
                "\\real CDELT1 = %.12E\n\\real CDELT2 = %.12E\n\\int  NAXIS1 = %d\n"
                "\\int  NAXIS2 = %d\n\\char CTYPE1 = RA---TAN\n\\char CTYPE2 = DEC--TAN\n",
                g.ra, g.dec, g.crpix1, g.crpix2, g.crota2, g.cdelt1, g.cdelt2, g.naxis1, g.naxis2);
  return text;
}
