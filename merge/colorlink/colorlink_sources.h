// The point-source records of a colorlink run, per band index after the
// band sort, and the band-pair registration uncertainties (BPRU).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "merge/colorlink/colorlink_settings.h"

constexpr int kColorlinkMaxApertures = 10;
constexpr int kColorlinkOptTextSize = 16;  // optional column texts: 15 characters and NUL

struct OrlixRecord {
  int srcid = 0;
  double x = 0.0, y = 0.0;  // pixels of the common frame
  double var_x = 0.0, var_y = 0.0;
  double cov_xy = 0.0;  // Delta_XY x |Delta_XY|
  double flux = 0.0, delta_flux = 0.0;
  int status = -99;
  float snr = -999.9f;
  float aperture[kColorlinkMaxApertures] = {};
  float bad_pix[kColorlinkMaxApertures] = {};
  int row = 0;  // row in its list: where its optional texts are kept
  char cnf[7] = "000000";
  char merged = 0;
};

struct QuarnRecord {
  int IDNum = 0;
  double x = 0.0, var_x = 0.0, y = 0.0, var_y = 0.0, cov_xy = 0.0;
  double PSFMag = 0.0;
  float PSFSg = 0.0f;
  double PSFChi = 0.0;
  int PSFId = 0;
  double SkyVal = 0.0;
  float Scale = 0.0f, Sharp = 0.0f;
  int b = 0;
  double PeakPx = 0.0, StdApM = 0.0;
  float StdMS = 0.0f;
  double LgApM = 0.0;
  float LgMS = 0.0f;
  int R1ID = 0;
  double R1Mag = 0.0;
  float R1Sig = 0.0f, PPers = 0.0f;
  int PrntID = 0;
  char Prg[3] = {' ', ' ', ' '};
  char MrgFlg[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  char PxFl[4] = {' ', ' ', ' ', ' '};
  char cnf[7] = "000000";
  char merged = 0;
};

// The sources of every band: record (k, b) is source row k of band index b,
// (maxsrc + 1) rows per band. Only the array of the run's project is filled.
struct ColorlinkSources {
  int nbands = 0;
  int nsrc[kColorlinkMaxBands] = {};
  int maxsrc = 0;
  int n_apertures[kColorlinkMaxBands] = {};
  std::vector<OrlixRecord> orlix;
  std::vector<QuarnRecord> quarn;
  // Optional columns in use (ORLIX): type 1 real, 2 int, 3 char; width.
  int opt_count = 0;
  int opt_type[kColorlinkMaxOptCols] = {};
  int opt_width[kColorlinkMaxOptCols] = {};
  // The optional texts, opt_count per list row, by band index and the row
  // a record was read from (OrlixRecord::row).
  std::vector<char> opt_text;

  std::size_t at(int k, int b) const {
    return static_cast<std::size_t>(k) * static_cast<std::size_t>(nbands) +
           static_cast<std::size_t>(b);
  }
  OrlixRecord& orlix_at(int k, int b) { return orlix[at(k, b)]; }
  const OrlixRecord& orlix_at(int k, int b) const { return orlix[at(k, b)]; }
  QuarnRecord& quarn_at(int k, int b) { return quarn[at(k, b)]; }
  const QuarnRecord& quarn_at(int k, int b) const { return quarn[at(k, b)]; }
  // The text of optional column j of the list row `row` of band b.
  char* opt_value(int b, int row, int j) {
    return &opt_text[opt_cell(b, row, j) * kColorlinkOptTextSize];
  }
  const char* opt_value(int b, int row, int j) const {
    return &opt_text[opt_cell(b, row, j) * kColorlinkOptTextSize];
  }
  std::size_t opt_cell(int b, int row, int j) const {
    return (static_cast<std::size_t>(b) * static_cast<std::size_t>(maxsrc + 1) +
            static_cast<std::size_t>(row)) *
               static_cast<std::size_t>(opt_count) +
           static_cast<std::size_t>(j);
  }
};

// One cell of the BPRU matrix, by absolute band pair; pixels squared once
// the ORLIX reader has converted it.
struct BpruCell {
  double var_x = 0.0, var_y = 0.0, cov_xy = 0.0;
};
using ColorlinkBpru = std::array<std::array<BpruCell, kColorlinkMaxBands>, kColorlinkMaxBands>;
