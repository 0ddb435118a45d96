// Spectrum and tuning tables for the slitadjust tests, and runs of the
// built program over them in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace slitadjust_test {

// One spectrum row: order, wavelength, flux, error, bit-flag and a text cell
// (texts, so a test can write cells no number reads as).
struct SpectrumRow {
  std::string order, wavelength, flux, error, bitflag, note;
};

// Columns of a spectrum table: order, wavelength, flux, note, error, bit-flag
// (note between flux and error, so the kept columns' order shows), with
// `drop` left out.
skyweave::synth::TarnTableSpec spectrum_spec(const std::vector<SpectrumRow>& rows,
                                             const std::string& drop = "");

// A tuning table of (wavelength, correction) texts.
skyweave::synth::TarnTableSpec tuning_spec(
    const std::vector<std::pair<std::string, std::string>>& rows);

std::string num(double v);

class SlitadjustTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const skyweave::synth::TarnTableSpec& spec) {
    return skyweave::synth::write_tarn_table(dir_, name, spec);
  }
  // Runs slitadjust with `args` in the temporary folder.
  skyweave::testing::ProgramResult run(const std::vector<std::string>& args) {
    return skyweave::testing::run_program("slitadjust", args, dir_.path(), 60);
  }
  // -i spec.tbl -t tune.tbl -o out.tbl, then `more`.
  skyweave::testing::ProgramResult run_default(const std::vector<std::string>& more = {});

  skyweave::synth::TempDir dir_;
};

// The help block slitadjust prints for a refused command line.
std::string help_block();

// The lines of `text` that are end lines ("<stamp> END   slitadjust status=").
std::vector<std::string> end_lines(const std::string& text);

}  // namespace slitadjust_test
