/*
 * Builds the inputs of the conversion tests from plain structs and reads tables back as text. One
 * GridValues becomes either a keyword table or a frame description, and that description feeds
 * both the written frame and the reference WCS, so a test can compare a program's result with the
 * same grid. The table writers assemble columns and rows in memory and return the path of the file
 * made in the caller's TempDir. On the way back, read_table keeps cells as strings, and TableData
 * turns a column into numbers on request.
 */
#include "frames/common/tests/source_fixture.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "support/table/tarn.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace srcconv_test {

using skyweave::synth::FrameDescription;
using skyweave::synth::FrameProjection;
using skyweave::synth::LinearForm;
using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;

namespace {

std::string full(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Matches the whole keyword exactly; an entry of omit that names no keyword has no effect.
bool omitted(const GridValues& g, const std::string& key) {
  return std::find(g.omit.begin(), g.omit.end(), key) != g.omit.end();
}

// Only the frame path comes through here. The keyword table writes projtype as it stands, so a
// test can put an unsupported projection in a table but not in a frame.
FrameProjection projection_of(const std::string& code) {
  if (code == "TAN") return FrameProjection::kTan;
  if (code == "SIN") return FrameProjection::kSin;
  if (code == "ZEA") return FrameProjection::kZea;
  throw std::invalid_argument("no fixture frame for projection " + code);
}

}  // namespace

// Each line is paired with its bare keyword, so omission compares keywords and not formatted text.
// Lines keep the order of this list.
std::string grf_table_text(const GridValues& g) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"CRVAL1", "\\real CRVAL1 = " + full(g.crval1)},
      {"CRVAL2", "\\real CRVAL2 = " + full(g.crval2)},
      {"CRPIX1", "\\real CRPIX1 = " + full(g.crpix1)},
      {"CRPIX2", "\\real CRPIX2 = " + full(g.crpix2)},
      {"CROTA2", "\\real CROTA2 = " + full(g.crota2)},
      {"CDELT1", "\\real CDELT1 = " + full(g.cdelt1)},
      {"CDELT2", "\\real CDELT2 = " + full(g.cdelt2)},
      {"NAXIS1", "\\int  NAXIS1 = " + std::to_string(g.naxis1)},
      {"NAXIS2", "\\int  NAXIS2 = " + std::to_string(g.naxis2)},
      {"EQUINOX", "\\int  EQUINOX = 2000"},
      {"PROJTYPE", "\\char PROJTYPE = " + g.projtype},
  };
  std::string text = "\\char comment = Output from refgrid, version 1.4\n";
  for (const auto& [key, line] : lines) {
    // PROJTYPE can be dropped in two ways, by omit or by write_projtype; either is enough.
    if (omitted(g, key) || (key == "PROJTYPE" && !g.write_projtype)) continue;
    text += line + "\n";
  }
  text += std::string(30, ' ') + "\n";
  return text;
}

std::string write_grf_table(const TempDir& dir, const std::string& name, const GridValues& g) {
  std::string path = dir.file(name);
  skyweave::synth::write_text_file(path, grf_table_text(g));
  return path;
}

// Ignores omit and write_projtype, so the frame describes the full grid even when the table made
// from the same values lacks keywords. A test that wants its own CD matrix sets f.cd on the
// result.
FrameDescription grid_frame(const GridValues& g, LinearForm form) {
  FrameDescription f;
  f.nx = g.naxis1;
  f.ny = g.naxis2;
  // In FITS, -32 means 32-bit IEEE floating-point pixels.
  f.bitpix = -32;
  f.projection = projection_of(g.projtype);
  f.form = form;
  f.ra = g.crval1;
  f.dec = g.crval2;
  f.crpix1 = g.crpix1;
  f.crpix2 = g.crpix2;
  f.cdelt1 = g.cdelt1;
  f.cdelt2 = g.cdelt2;
  f.crota2 = g.crota2;
  return f;
}

std::string write_grid_frame(const TempDir& dir, const std::string& name, const GridValues& g,
                             LinearForm form) {
  std::string path = dir.file(name);
  skyweave::synth::write_frame(path, grid_frame(g, form));
  return path;
}

skyweave::WcsPtr grid_wcs(const GridValues& g) {
  // The form is fixed here, so the reference does not depend on how the tested frame was written.
  return skyweave::synth::frame_wcs(grid_frame(g, LinearForm::kCdeltCrota));
}

std::string write_pixel_table(const TempDir& dir, const std::string& name,
                              const std::vector<PixelSource>& rows, const PixelTableForm& form) {
  // Cells carry no column names, so the row loop must repeat the conditions and order used for the
  // columns. The default form gives six of each: srcid, X, Y, Delta_X, Delta_Y, Delta_XY.
  TarnTableSpec spec;
  if (form.srcid) spec.columns.push_back(TarnColumnSpec("srcid", 0, "int"));
  spec.columns.push_back(TarnColumnSpec(form.x_name, 0, form.position_type));
  spec.columns.push_back(TarnColumnSpec(form.y_name, 0, form.position_type));
  if (form.uncertainties) {
    spec.columns.push_back(TarnColumnSpec("Delta_X", 0, "double"));
    spec.columns.push_back(TarnColumnSpec("Delta_Y", 0, "double"));
    // Nested on purpose: delta_xy counts only when uncertainties is set.
    if (form.delta_xy) spec.columns.push_back(TarnColumnSpec("Delta_XY", 0, "double"));
  }
  for (const PixelSource& s : rows) {
    std::vector<std::string> cells;
    if (form.srcid) cells.push_back(std::to_string(s.srcid));
    cells.push_back(full(s.x));
    cells.push_back(full(s.y));
    if (form.uncertainties) {
      cells.push_back(full(s.dx));
      cells.push_back(full(s.dy));
      if (form.delta_xy) cells.push_back(full(s.dxy));
    }
    spec.rows.emplace_back(cells);
  }
  return skyweave::synth::write_tarn_table(dir, name, spec);
}

std::string write_sky_table(const TempDir& dir, const std::string& name,
                            const std::vector<SkySource>& rows, bool srcid, bool uncertainties) {
  TarnTableSpec spec;
  if (srcid) spec.columns.push_back(TarnColumnSpec("srcid", 0, "int"));
  spec.columns.push_back(TarnColumnSpec("RA", 0, "double"));
  spec.columns.push_back(TarnColumnSpec("Dec", 0, "double"));
  // The three uncertainty columns come together or not at all, unlike those of the pixel table.
  if (uncertainties) {
    spec.columns.push_back(TarnColumnSpec("Delta_RA", 0, "double"));
    spec.columns.push_back(TarnColumnSpec("Delta_Dec", 0, "double"));
    spec.columns.push_back(TarnColumnSpec("Delta_RAD", 0, "double"));
  }
  for (const SkySource& s : rows) {
    std::vector<std::string> cells;
    if (srcid) cells.push_back(std::to_string(s.srcid));
    cells.push_back(full(s.ra));
    cells.push_back(full(s.dec));
    if (uncertainties) {
      cells.push_back(full(s.dra));
      cells.push_back(full(s.ddec));
      cells.push_back(full(s.drad));
    }
    spec.rows.emplace_back(cells);
  }
  return skyweave::synth::write_tarn_table(dir, name, spec);
}

int TableData::column(const std::string& name) const {
  // With duplicate names the first column wins, and texts() and values() follow it; count() is the
  // way to notice the duplicate.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

int TableData::count(const std::string& name) const {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

std::vector<std::string> TableData::texts(const std::string& name) const {
  int c = column(name);
  if (c < 0) throw std::runtime_error("no column " + name);
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[static_cast<std::size_t>(c)]);
  return out;
}

std::vector<double> TableData::values(const std::string& name) const {
  std::vector<double> out;
  for (const std::string& t : texts(name)) {
    std::size_t used = 0;
    // std::stod stops at the first character it cannot use, so the consumed length is compared
    // with the cell: "1.5x" uses 3 of 4 characters and is rejected. A cell with no leading number
    // makes stod itself throw std::invalid_argument.
    double v = std::stod(t, &used);
    if (used != t.size()) throw std::runtime_error("not a number: " + t);
    out.push_back(v);
  }
  return out;
}

TableData read_table(const std::string& path) {
  TblFileInfo* info = nullptr;
  int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read table " + path);
  TableData data;
  for (int c = 0; c < info->ncols; ++c) {
    TblColInfo ci;
    tbl_colinfo(h, c, &ci);
    data.names.push_back(ci.name);
  }
  int n = 0;
  tbl_numcheck(h, &n);
  for (int r = 0; r < n; ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < info->ncols; ++c) {
      int st = 0;
      // Cells are stored as std::string, so the returned data does not depend on the table after
      // tbl_close.
      cells.push_back(tbl_colstr(h, r, c, &st));
    }
    data.rows.push_back(cells);
  }
  tbl_close(h);
  return data;
}

// Matches do not overlap, as the search resumes after the whole needle: "aa" occurs twice in
// "aaaa". The needle must not be empty, because its length is what moves the search forward.
int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t p = text.find(needle); p != std::string::npos;
       p = text.find(needle, p + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace srcconv_test
