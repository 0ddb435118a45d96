// A small synthetic data set for the mosaic road: dithered frames of one
// sky field with TAN-SIP distortion, seeded stars on a background, noise,
// uncertainty images, 16-bit masks flagging half of the hits, a cosmic-ray-
// like spike in one frame, the frame, uncertainty and mask lists, and the
// multi-frame table that refgrid reads.
//
// Pixel convention: FITS pixel coordinates (the first pixel's centre is
// 1.0); angles in degrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/fits_frames.h"

struct SynthSpec {
  int frames = 12;
  long size = 256;                // NAXIS1 = NAXIS2 [px]
  double pixel_arcsec = 1.0;      // pixel size
  double ra = 150.0, dec = 2.0;   // field centre [deg]
  double step_arcsec = 80.0;      // dither step between frame centres
  double max_rotation = 8.0;      // frame rotations spread over +- this [deg]
  int sip_order = 3;              // forward SIP order
  double sip_amplitude_px = 1.5;  // largest |A|, |B| at the corners
  int sip_reverse_order = 7;      // fitted AP/BP (order 4 leaves 0.09 px of inverse error)
  int stars = 150;                // sky stars over the field
  double star_sigma_min = 1.2, star_sigma_max = 2.0;  // [px]
  // With a clearance: only stars that every frame either holds at least this
  // far inside its edges or misses by at least this much, that some frame
  // holds, and that lie twice this far from each other (so apertures of up
  // to the clearance see one star and no frame edge); 0: anywhere.
  double star_clearance_px = 0.0;
  // The least distance between any two stars [px] (with a clearance, the
  // larger of this and twice the clearance holds); 0: none.
  double star_separation_px = 0.0;
  double background = 100.0;
  double noise_sigma = 2.0;  // 0: noise-free
  int spike_frame = 4;       // 0-based frame with the spike; -1 none
  int hits = 0;              // single-pixel hits, each where >= 4 frames cover
  double hit_sigmas = 30.0;  // a hit's height in units of noise_sigma
  std::uint64_t seed = 7;
  double offset_range = 0.0;    // each frame's background offset, seeded, in +- this
  bool pointing_error = false;  // headers with a seeded pointing error (synthsky_pointing.h)
  std::string bunit;            // the frames' BUNIT; none when empty
};

// One single-pixel hit: its frame (0-based), the FITS pixel whose centre it
// sits on, and that centre's sky position [deg].
struct SynthHit {
  int frame = 0;
  double x = 0.0, y = 0.0;
  double ra = 0.0, dec = 0.0;
};

// The frames' descriptions (world coordinates, SIP, stars, noise), with
// the hits of spec.hits when `hits` is given (and filled).
std::vector<skyweave::synth::FrameDescription> synth_frames(const SynthSpec& spec,
                                                            std::vector<SynthHit>* hits = nullptr);

// The truth list of the hits: a table with the columns frame (from 1),
// x, y (FITS pixels of the frame) and ra, dec [deg].
std::string synth_hits_table(const std::vector<SynthHit>& hits);

// A sky star: position [deg], flux in every frame that holds it, sigma [px].
struct SynthStar {
  double ra = 0.0, dec = 0.0, flux = 0.0, sigma = 0.0;
};

// The sky stars of the data set (its SynthSpec), in the star list's order.
std::vector<SynthStar> synth_sky_stars(const SynthSpec& spec);

// The truth list of the sky stars: a table with the columns ra, dec [deg]
// and flux (the injected flux of each star in every frame that holds it).
std::string synth_stars_table(const SynthSpec& spec);

// The background offset of every frame (all 0 when spec.offset_range is 0).
std::vector<double> synth_offsets(const SynthSpec& spec);

// The truth list of the offsets: a table with the columns frame (from 1)
// and offset.
std::string synth_offsets_table(const SynthSpec& spec);

// The spike's sky position and flux in the star list's columns, then its
// frame (from 1) and detector position x, y (FITS pixels) as hits.tbl
// names them (no row without a spike).
std::string synth_spike_table(const SynthSpec& spec);

// The names of frame i (0-based), of its uncertainty image and of its
// 16-bit mask.
std::string synth_frame_name(int i);
std::string synth_unc_name(int i);
std::string synth_mask_name(int i);

// The mask bits of frame `frame`: bit 0 at every second hit of the list
// (hits 1, 3, 5, ... counted from 1) that lies in that frame, as a
// detector pipeline's single-frame flagging would find about half of them.
std::vector<skyweave::synth::MaskBits> synth_mask_bits(const std::vector<SynthHit>& hits,
                                                       int frame);

// Writes every frame and uncertainty image into dir, the lists frames.lst
// and uncs.lst (names with dir), the multi-frame table frames.tbl, the star
// list stars.tbl (synth_truth_table), the spike's spike.tbl, for stars of one
// width (star_sigma_min equal to star_sigma_max) their PRF prf.fits and
// prfmap.tbl (synth_write_prf), and, with spec.hits, the truth list
// hits.tbl and every frame's 16-bit mask (synth_mask_bits) with their list
// masks.lst, and the pointing-refinement set (synth_write_pointing_set).
// Throws std::runtime_error on a write error.
void synth_write_dataset(const SynthSpec& spec, const std::string& dir);

// The multi-frame table text of the frames (N_Images and the 12 columns).
std::string synth_multi_frame_table(const std::vector<skyweave::synth::FrameDescription>& f);

// A GRF table (keyword lines only) of a TAN grid.
struct SynthGrid {
  double ra = 150.0, dec = 2.0;  // CRVAL1, CRVAL2 [deg]
  double crpix1 = 0.0, crpix2 = 0.0;
  double cdelt1 = -1.0 / 3600.0, cdelt2 = 1.0 / 3600.0;
  double crota2 = 0.0;
  int naxis1 = 0, naxis2 = 0;
};
std::string synth_grf_table(const SynthGrid& grid);
