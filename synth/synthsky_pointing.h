// The pointing-refinement part of the synthetic data set: what a source
// extractor would have found in every frame, the field's absolute star list
// and reference frame for aimtune, headers whose pointing carries a seeded
// small error, and the true pointing those headers miss.
//
// The frames' pixels and source tables follow the true pointing; the
// headers (and the multi-frame table built from them) say the perturbed one.
// Pixel convention: FITS pixel coordinates; angles in degrees.
#pragma once

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/synthsky.h"

// How far the headers' pointing departs from the truth, and how well the
// source tables measure the stars.
struct SynthPointingError {
  double shift_sigma_arcsec = 1.0;   // on each sky axis
  double twist_sigma_deg = 0.05;     // about the reference pixel
  double clip_sigmas = 3.0;          // larger draws are drawn again
  double centroid_noise_px = 0.05;   // on each detector axis, also delta_x, delta_y
  double flux_noise = 0.005;         // relative
  double absolute_unc_deg = 1.0e-6;  // UncRA, UncDec of the absolute list
};

// The frames as their headers describe them: each of `truth` with its
// reference value moved by a seeded shift and its rotation by a seeded twist
// (a sequence of its own, so the rest of the data set does not change).
std::vector<skyweave::synth::FrameDescription> synth_header_pointing(
    const SynthSpec& spec, const std::vector<skyweave::synth::FrameDescription>& truth,
    const SynthPointingError& error = {});

// Frame i's source table (columns x, y, flux, delta_x, delta_y): the sky
// stars that its true pointing puts on the detector, at that position with
// seeded centroid noise and their flux with seeded relative noise.
std::string synth_source_table(const SynthSpec& spec,
                               const skyweave::synth::FrameDescription& truth, int i,
                               const SynthPointingError& error = {});

// The sky stars as an absolute source list (RA, Dec, UncRA, UncDec [deg],
// Flux_Density).
std::string synth_absolute_list(const SynthSpec& spec, const SynthPointingError& error = {});

// A GRF table of the field for aimtune's absolute mode: TAN at the field
// centre, north up, the frames' pixel size, wide enough for every frame.
std::string synth_field_grf_table(const SynthSpec& spec);

// The truth table: per frame (from 1) its true CRVAL1, CRVAL2 and CD
// matrix (cd1_1, cd1_2, cd2_1, cd2_2).
std::string synth_pointing_truth_table(const std::vector<skyweave::synth::FrameDescription>& truth);

// The name of frame i's (0-based) source table.
std::string synth_source_table_name(int i);

// Writes into dir every frame's source table with their list tables.lst
// (names with dir, in the frame list's order), the absolute list abs.lst,
// the GRF table field_grf.tbl and the truth table pointing_truth.tbl.
// Throws std::runtime_error on a write error.
void synth_write_pointing_set(const SynthSpec& spec,
                              const std::vector<skyweave::synth::FrameDescription>& truth,
                              const std::string& dir);
