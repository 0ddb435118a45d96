// tesscarve's test fixture (see the header).
#include "reproject/tesscarve/tests/tesscarve_fixture.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "support/output/fits_keywords.h"

namespace tesscarve_test {

using skyweave::synth::fits_card;
using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;

// The rotation goes in as four PC cards beside a CDELT header: 10 degrees gives PC1_1 = 0.9848 and
// PC1_2 = -0.1736, and 0 gives the identity matrix. CROTA2 is left out so that the header states
// the rotation only once.
FrameDescription large_image(long nx, long ny, double pc_degrees) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  f.form = skyweave::synth::LinearForm::kCdeltCrota;
  const double r = pc_degrees * M_PI / 180.0;
  f.omit_keywords = {"CROTA2"};
  f.extra_cards = {fits_card("PC1_1", std::cos(r)), fits_card("PC1_2", -std::sin(r)),
                   fits_card("PC2_1", std::sin(r)), fits_card("PC2_2", std::cos(r))};
  return f;
}

void write_image(const std::string& path, const FrameDescription& frame,
                 const std::vector<double>& pixels) {
  // cfitsio will not create over an existing file unless the name starts with "!", so an old file
  // goes first. The result is ignored because usually there is none.
  std::remove(path.c_str());
  fitsfile* f = nullptr;
  int st = 0;
  fits_create_file(&f, path.c_str(), &st);
  if (st != 0) throw std::runtime_error("cannot create " + path);
  skyweave::synth::write_frame_header(f, frame);
  // Writing starts at element 1 and runs for the whole vector, so the planes of a cube follow one
  // another. The status carries through the close, and the single check after it covers both
  // calls.
  skyweave::write_fits_pixels(f, TDOUBLE, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(),
                              &st);
  fits_close_file(f, &st);
  if (st != 0) throw std::runtime_error("cannot write " + path);
}

std::vector<double> field_pixels(const FrameDescription& frame, const LinearField& f) {
  std::vector<double> p(static_cast<std::size_t>(frame.nx * frame.ny));
  for (long j = 0; j < frame.ny; ++j) {
    // Indices count from 0 and FITS centres from 1: with nx = 100, i = 2 and j = 1 fill p[102]
    // with f.at(3, 2), which is 1000.026 for the default field.
    for (long i = 0; i < frame.nx; ++i) p[j * frame.nx + i] = f.at(i + 1.0, j + 1.0);
  }
  return p;
}

skyweave::WcsPtr row_wcs(const FrameRow& row) {
  char c1[16], c2[16];
  std::snprintf(c1, sizeof c1, "RA---%s", row.proj.c_str());
  std::snprintf(c2, sizeof c2, "DEC--%s", row.proj.c_str());
  // The null CD matrix makes wcskinit build the transform from the CDELT and CROTA2 values that
  // follow it.
  skyweave::WcsPtr w(wcskinit(row.naxis1, row.naxis2, c1, c2, row.crpix1, row.crpix2, row.crval1,
                              row.crval2, nullptr, row.cdelt1, row.cdelt2, row.crota2, 2000,
                              2000.0));
  if (!w) throw std::runtime_error("no frame WCS");
  return w;
}

std::string digits(double v) {
  char text[40];
  // Fifteen significant digits bring a decimal of that length back unchanged: -0.000333333333333
  // prints as it was written, and 150.0 prints as "150".
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

TarnTableSpec frame_table(const std::vector<FrameRow>& rows,
                          const std::vector<std::string>& keyword_lines) {
  TarnTableSpec t;
  t.keyword_lines = keyword_lines;
  t.columns = {{"image_id", 0, "int"},  {"crval1", 0, "double"}, {"crval2", 0, "double"},
               {"crpix1", 0, "double"}, {"crpix2", 0, "double"}, {"cdelt1", 0, "double"},
               {"cdelt2", 0, "double"}, {"crota2", 0, "double"}, {"naxis1", 0, "int"},
               {"naxis2", 0, "int"},    {"proj_type", 0, "char"}};
  for (const FrameRow& r : rows) {
    // Cells are matched to columns by position alone, so this list must keep the order of
    // t.columns.
    t.rows.push_back(TarnRow(std::vector<std::string>{
        std::to_string(r.image_id), digits(r.crval1), digits(r.crval2), digits(r.crpix1),
        digits(r.crpix2), digits(r.cdelt1), digits(r.cdelt2), digits(r.crota2),
        std::to_string(r.naxis1), std::to_string(r.naxis2), r.proj}));
  }
  return t;
}

std::vector<std::string> sip_keyword_lines(const skyweave::synth::SipModel& sip) {
  std::vector<std::string> lines = {"\\int A_ORDER = " + std::to_string(sip.a.order),
                                    "\\int B_ORDER = " + std::to_string(sip.b.order)};
  // All powers from 0 to 9 are scanned whatever the order says, so a non-zero term above the order
  // would be written too.
  for (int p = 0; p <= 9; ++p) {
    for (int q = 0; q <= 9; ++q) {
      if (sip.a.c[p][q] != 0.0) {
        lines.push_back("\\real A_" + std::to_string(p) + "_" + std::to_string(q) + " = " +
                        digits(sip.a.c[p][q]));
      }
      if (sip.b.c[p][q] != 0.0) {
        lines.push_back("\\real B_" + std::to_string(p) + "_" + std::to_string(q) + " = " +
                        digits(sip.b.c[p][q]));
      }
    }
  }
  return lines;
}

void large_position(const FrameRow& row, const skyweave::synth::SipModel* sip,
                    const WorldCoor* large, int i, int j, double* lx, double* ly) {
  double x = i + 1.0, y = j + 1.0;
  // Without SIP the 1-based centre goes on unchanged; with it, the distorted position replaces x
  // and y before the linear WCS.
  if (sip != nullptr) skyweave::synth::sip_forward(*sip, i + 1.0, j + 1.0, &x, &y);
  skyweave::WcsPtr frame = row_wcs(row);
  double ra = 0.0, dec = 0.0;
  int off = 0;
  pix2wcs(frame.get(), x, y, &ra, &dec);
  // The off-image flag is not passed on, so a caller has to check the range of lx and ly itself,
  // as predicted does.
  wcs2pix(const_cast<WorldCoor*>(large), ra, dec, lx, ly, &off);
}

double predicted(const FrameRow& row, const skyweave::synth::SipModel* sip, const WorldCoor* large,
                 const FrameDescription& large_frame, const LinearField& f, int i, int j) {
  double lx = 0.0, ly = 0.0;
  large_position(row, sip, large, i, j, &lx, &ly);
  // Pixel centres are whole numbers, so the image spans 0.5 to nx + 0.5. These limits keep one
  // pixel clear of each edge: for nx = 100, lx must lie in 1.5 to 99.5.
  if (lx < 1.5 || ly < 1.5 || lx > large_frame.nx - 0.5 || ly > large_frame.ny - 0.5) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return f.at(lx, ly);
}

ProgramResult carve(const TempDir& dir, const std::vector<std::string>& args) {
  return skyweave::testing::run_program("tesscarve", args, dir.path(), 30);
}

bool fitsverify_ok(const std::string& path) {
  const std::string command = "fitsverify -q '" + path + "' 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
  pclose(p);
  // The verdict comes from the printed text, not the exit status. If the tool cannot be run, the
  // shell's message lacks this phrase and the result is false.
  return text.find("verification OK") != std::string::npos;
}

}  // namespace tesscarve_test
