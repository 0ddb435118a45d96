// The refined-pointing table: one row per image, read back from the
// updated headers so that table and headers always agree.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_solution.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/output_stream.h"

namespace {

// Builds a text table with one row per image, after a block of keyword lines about the run. The
// values come from two places: a KeyReader takes the observation keywords and ten refined values
// from each image header, while the refined pointing, its errors and the sky residuals come
// straight from the solution in memory. It therefore has to run after aimtune_output_keywords has
// put the refined keywords into the headers. The first image also supplies the keyword lines and
// decides whether mirror angles are read. Rows are held as formatted text until the last image is
// read, because column widths depend on every cell.
constexpr double kNoReal = -99999999.0;
// Integer counterpart of kNoReal; it reaches the table as -99999999, so a missing DCEID is
// distinct from a real 0.
constexpr int kNoInt = -99999999;

// Reads keywords of one image, each failure giving the column's default.
class KeyReader {
 public:
  // An image that cannot be opened does not stop the table: the handle is closed, read() then
  // finds none, and each keyword of that image takes its default.
  KeyReader(const std::string& name, int image, bool verbose) : image_(image), verbose_(verbose) {
    int st = 0;
    skyweave::open_fits_input(f_.out(), name.c_str(), &st);
    if (st != 0) f_.close();
  }
  // A missing keyword and one whose value is literally "null" give the same result, and
  // read_table_header relies on that text to detect a missing BPHFNAME.
  std::string text(const char* key) {
    char value[FLEN_VALUE] = "", comment[FLEN_COMMENT] = "";
    if (!read(key, TSTRING, value, comment)) return "null";
    if (verbose_) std::printf("aimtune_output_table: %s = %s / %s\n", key, value, comment);
    return value;
  }
  int integer(const char* key) {
    int value = 0;
    char comment[FLEN_COMMENT] = "";
    if (!read(key, TINT, &value, comment)) return kNoInt;
    if (verbose_) std::printf("aimtune_output_table: %s = %d / %s\n", key, value, comment);
    return value;
  }
  // The exponent flag changes only the verbose printout, where %f would show a tiny value as
  // 0.000000; the returned number is the same either way.
  double real(const char* key, bool exponent = false) {
    double value = 0;
    char comment[FLEN_COMMENT] = "";
    if (!read(key, TDOUBLE, &value, comment)) return kNoReal;
    if (verbose_) {
      std::printf(exponent ? "aimtune_output_table: %s = %e / %s\n"
                           : "aimtune_output_table: %s = %f / %s\n",
                  key, value, comment);
    }
    return value;
  }

 private:
  // Starting from FILE_NOT_OPENED when there is no handle sends an unopened image down the same
  // path as a missing keyword: one warning if verbose, then false.
  bool read(const char* key, int type, void* value, char* comment) {
    int st = f_ ? 0 : FILE_NOT_OPENED;
    if (f_) fits_read_key(f_.get(), type, key, value, comment, &st);
    if (st == 0) return true;
    // CFITSIO stacks its messages until they are cleared; leaving this one would let a tolerated
    // missing keyword show up in a later error report.
    fits_clear_errmsg();
    if (verbose_) {
      std::printf("aimtune_output_table: *** Warning: %s %d; %s\n",
                  (std::string(key) + " keyword not found in image").c_str(), image_,
                  "continuing...");
    }
    return false;
  }
  skyweave::FitsFile f_;
  // One-based image number, used only in the warnings.
  int image_;
  bool verbose_;
};

// The observation keywords of the first image.
struct TableHeader {
  // The two BPHFNAM fields start as "null" because they are read only when BPHFNAME is absent, yet
  // their lines are written in either case.
  std::string instrume, bphfname, bphfnam1 = "null", bphfnam2 = "null", fovversn, reconfov;
  int chnlnum = 0, aorkey = 0;
};

// mirgamma starts at kNoReal since read_table_row may skip it; the other fields are overwritten
// for each image.
struct TableRow {
  double sclk_obs = 0, exptime = 0, mirgamma = kNoReal;
  int dceid = 0, expid = 0, dcenum = 0;
  double header_values[10] = {};  // CSRDRFND, XC_RESID ... CSDXCYC, CD11RFND ... CD22RFND
};

// The position here is the index into header_values, and row_cells picks values by that index, so
// reordering these names would put numbers under the wrong columns.
constexpr const char* kHeaderValueKeys[10] = {"CSRDRFND", "XC_RESID", "YC_RESID", "EXCRESID",
                                              "EYCRESID", "CSDXCYC",  "CD11RFND", "CD12RFND",
                                              "CD21RFND", "CD22RFND"};

TableHeader read_table_header(KeyReader* keys) {
  TableHeader h;
  h.instrume = keys->text("INSTRUME");
  h.chnlnum = keys->integer("CHNLNUM");
  h.aorkey = keys->integer("AORKEY");
  h.bphfname = keys->text("BPHFNAME");
  // The boundary names are asked for only without a single BPHFNAME, which also avoids two
  // needless warnings in the usual verbose run.
  if (h.bphfname == "null") {
    h.bphfnam1 = keys->text("BPHFNAM1");
    h.bphfnam2 = keys->text("BPHFNAM2");
  }
  h.fovversn = keys->text("FOVVERSN");
  h.reconfov = keys->text("RECONFOV");
  return h;
}

// Without melk, CSM_AVG is never looked up and MIRGAMMA prints as -99999999.000000.
TableRow read_table_row(KeyReader* keys, bool melk) {
  TableRow r;
  r.sclk_obs = keys->real("SCLK_OBS");
  r.exptime = keys->real("EXPTIME");
  r.dceid = keys->integer("DCEID");
  r.expid = keys->integer("EXPID");
  r.dcenum = keys->integer("DCENUM");
  if (melk) r.mirgamma = keys->real("CSM_AVG");
  for (int k = 0; k < 10; ++k) r.header_values[k] = keys->real(kHeaderValueKeys[k], k == 0);
  return r;
}

// Needs only the first image's header and the frame count, so it can be written before the other
// images are read. The table and list names that may be empty get a line only when set.
void write_keyword_lines(std::FILE* out, const AimtuneFiles& files, const TableHeader& h,
                         int count) {
  std::fprintf(out, "\\char Pointing_Refinement_Program = \"%s\", Version %5.2f\n", kAimtuneName,
               kAimtuneVersion);
  std::fprintf(out, "\\char Creation_Date_Time = %s\n", skyweave::local_date_text().c_str());
  std::fprintf(out, "\\char Input_Image_List = %s\n", files.image_list.c_str());
  std::fprintf(out, "\\char Input_Source_Table_List = %s\n", files.table_list.c_str());
  if (!files.grf_table.empty()) {
    std::fprintf(out, "\\char Input_Fiducial_Frame_Table = %s\n", files.grf_table.c_str());
  }
  if (!files.absolute_list.empty()) {
    std::fprintf(out, "\\char Input_Absolute_RA_DEC_List = %s\n", files.absolute_list.c_str());
  }
  // In absolute mode the reference is described through the fiducial frame table; otherwise the
  // line names the reference image actually used.
  if (aimtune_absolute_mode(files)) {
    std::fprintf(out,
                 "\\char Reference_Image (pointings are relative to) = image defined by "
                 "fiducial frame table (%s)\n",
                 files.grf_table.c_str());
  } else {
    std::fprintf(out, "\\char Reference_Image (pointings are relative to) = %s\n",
                 files.reference_image_used.c_str());
  }
  std::fprintf(out, "\\char BPHF_File_Used_in_PtgXfer = %s\n", h.bphfname.c_str());
  std::fprintf(out, "\\char BPHF_File_Used_in_PtgXfer_ForDCEonBoundary_1 = %s\n",
               h.bphfnam1.c_str());
  std::fprintf(out, "\\char BPHF_File_Used_in_PtgXfer_ForDCEonBoundary_2 = %s\n",
               h.bphfnam2.c_str());
  std::fprintf(out, "\\char Boresight_FOV_Euler_Table_Version_Used = %s\n", h.fovversn.c_str());
  std::fprintf(out, "\\char Reconstructed_FOV_in_PtgXfer = %s\n", h.reconfov.c_str());
  std::fprintf(out, "\\char INSTRUME = %s\n", h.instrume.c_str());
  std::fprintf(out, "\\char CHANNEL = %d\n", h.chnlnum);
  std::fprintf(out, "\\char AOR = %d\n", h.aorkey);
  std::fprintf(out, "\\integer Number_of_Frames = %d\n", count);
}

// Descriptive text only, not linked to the columns by code: a new column needs a line here, an
// entry in kColumns and a cell at the same position in row_cells.
const char* const kColumnLines[] = {
    "Index = file counter",
    "Filename = full path and name of BCD FITS image",
    "SCLK_OBS = Spacecraft clock time (since 1/1/1980) at DCE start",
    "RefFlag  = Refinement flag (=T if BCD was refined, else =F and refined keywords are same as "
    "actuals from PtgXfer)",
    "EXPTIME  = Duration of DCE integration",
    "DCEID    = Data Collection Event ID",
    "EXPID    = Exposure ID",
    "DCENUM   = DCE number within exposure",
    "MIRGAMMA = MELK mirror angle from optical zero (only valid for INSTRUME = \"MELK\")",
    "NASTROM  = Number of astrometric sources for absolute refinement",
    "RARFND   = Refined right ascension of CRPIX1,CRPIX2",
    "DECRFND  = Refined declination of CRPIX1,CRPIX2",
    "PA_RFND  = Refined position angle of axis 2 measured East from North on sky",
    "ERARFND  = Uncertainty in refined right ascension",
    "EDECRFND = Uncertainty in refined declination",
    "EPA_RFND = Uncertainty in refined position angle",
    "CSRDRFND = Costandard deviation in refined RA and Dec ( "
    "=sign[cov(RA,Dec)]*sqrt(|cov(RA,Dec)|) )",
    "CD11RFND = Refined CD matrix element 1_1",
    "CD12RFND = Refined CD matrix element 1_2",
    "CD21RFND = Refined CD matrix element 2_1",
    "CD22RFND = Refined CD matrix element 2_2",
    "RARESID  = Residual: Observed - Refined RA (cos(Dec) corrected)",
    "DECRESID = Residual: Observed - Refined Dec",
    "CT2RESID = Residual: Observed - Refined CROTA2",
    "XC_RESID = Refinement correction in CRPIX1",
    "YC_RESID = Refinement correction in CRPIX2",
    "EXCRESID= Uncertainty in refinement correction in CRPIX1",
    "EYCRESID= Uncertainty in refinement correction in CRPIX2",
    "CSDXCYC  = Costandard deviation in CRPIX1 and CRPIX2 refinement corrections",
};

// The columns of the data rows: name, type and unit of the header rows and
// the narrowest width from one bar to the next. Text cells begin after one
// blank, numbers end before the next bar; a column widens to its widest
// value, keeping a blank under every bar, so no value runs across a bar.
struct RefinedColumn {
  const char* name;
  // "char" makes write_row align the cell left; any other type aligns it right.
  const char* type;
  const char* unit;
  // Counts the bar itself, so it must be at least the name's length plus one: "Filename" has 8
  // letters and a width of 9. column_widths looks at the values, not at the names.
  int width;
};

// clang-format off
constexpr RefinedColumn kColumns[] = {
    {"Index", "int", "null", 9},         {"Filename", "char", "null", 9},
    {"SCLK_OBS", "real", "sec", 16},     {"RefFlag", "char", "null", 9},
    {"EXPTIME", "real", "sec", 12},      {"DCEID", "int", "null", 13},
    {"EXPID", "int", "null", 12},        {"DCENUM", "int", "null", 17},
    {"MIRGAMMA", "real", "degree", 19},  {"NASTROM", "int", "null", 12},
    {"RARFND", "real", "degree", 15},    {"DECRFND", "real", "degree", 15},
    {"PA_RFND", "real", "degree", 17},   {"ERARFND", "real", "degree", 19},
    {"EDECRFND", "real", "degree", 19},  {"EPA_RFND", "real", "degree", 20},
    {"CSRDRFND", "real", "degree", 19},  {"CD11RFND", "real", "deg/pix", 21},
    {"CD12RFND", "real", "deg/pix", 20}, {"CD21RFND", "real", "deg/pix", 20},
    {"CD22RFND", "real", "deg/pix", 21}, {"RARESID", "real", "arcsec", 17},
    {"DECRESID", "real", "arcsec", 17},  {"CT2RESID", "real", "arcsec", 17},
    {"XC_RESID", "real", "pixel", 17},   {"YC_RESID", "real", "pixel", 17},
    {"EXCRESID", "real", "pixel", 17},   {"EYCRESID", "real", "pixel", 17},
    {"CSDXCYC", "real", "pixel", 17},
};
// clang-format on
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

using RowCells = std::vector<std::string>;

// The buffer holds even the largest double under %.6f: a sign, 309 digits, the point and 6
// decimals make 317 characters.
std::string formatted(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string formatted(int value) { return std::to_string(value); }

// The cells of one image's row, in column order.
RowCells row_cells(int index, const std::string& name, const TableRow& r, const AimtuneSolution& s,
                   const AimtuneMatch& m) {
  // The zero-based index selects this image's entries in the solution and match arrays; the Index
  // column shows it plus one. PA_RFND is the negated CROTA2, so a refined_crota2 of 30 prints as
  // -30.000000.
  const auto i = static_cast<std::size_t>(index);
  const double* h = r.header_values;
  RowCells c = {formatted(index + 1),
                name,
                formatted("%.3f", r.sclk_obs),
                m.correlated_flag[i],
                formatted("%.2f", r.exptime),
                formatted(r.dceid),
                formatted(r.expid),
                formatted(r.dcenum),
                formatted("%.6f", r.mirgamma),
                formatted(m.nastrom[i]),
                formatted("%.6f", s.refined_ra[i]),
                formatted("%.6f", s.refined_dec[i]),
                formatted("%.6f", -s.refined_crota2[i]),
                formatted("%.6e", s.err_ra[i]),
                formatted("%.6e", s.err_dec[i]),
                formatted("%.6e", s.err_crota2[i])};
  // Picks CSRDRFND and then the four CD elements, which come before the residuals in the table but
  // not in header_values. A frame without a full CD matrix in its header gets no refined CD
  // keywords, so its default of -99999999 appears here rounded to -1.000000e+08.
  for (int k : {0, 6, 7, 8, 9}) c.push_back(formatted("%+.6e", h[k]));
  // The rotation residual keeps the sign of CROTA2 here, unlike the header's PA_RESID, which is
  // negated.
  for (double v : {s.resid_ra[i], s.resid_dec[i], s.resid_crota2[i]}) {
    c.push_back(formatted("%.6f", v));
  }
  // The remaining header values, XC_RESID to CSDXCYC, complete the 29 cells that kColumns expects.
  for (int k = 1; k <= 5; ++k) c.push_back(formatted("%.6f", h[k]));
  return c;
}

// Each column's width: its narrowest, or its widest value and a blank.
std::vector<int> column_widths(const std::vector<RowCells>& rows) {
  std::vector<int> widths;
  for (const RefinedColumn& c : kColumns) widths.push_back(c.width);
  for (const RowCells& row : rows) {
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      // A missing EXPTIME prints as -99999999.00, which is 12 characters; with its blank it needs
      // 13, so that column grows from 12 to 13 for the whole table.
      widths[k] = std::max(widths[k], static_cast<int>(row[k].size()) + 1);
    }
  }
  return widths;
}

// The column descriptions and the names, types and units rows.
void write_column_lines(std::FILE* out, const std::vector<int>& widths) {
  std::fprintf(out, "\\\n");
  for (const char* line : kColumnLines) std::fprintf(out, "\\char %s\n", line);
  std::fprintf(out, "\\\n");
  // Goes through the three text members of RefinedColumn by member pointer, giving the names,
  // types and units rows identical bar positions.
  for (const char* RefinedColumn::*field :
       {&RefinedColumn::name, &RefinedColumn::type, &RefinedColumn::unit}) {
    for (std::size_t k = 0; k < kColumnCount; ++k) {
      // The bar takes one character of the width and the padded text the rest.
      std::fprintf(out, "|%-*s", widths[k] - 1, kColumns[k].*field);
    }
    std::fprintf(out, "|\n");
  }
}

void write_row(std::FILE* out, const RowCells& cells, const std::vector<int>& widths) {
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    // The leading blank of each cell falls under the header's bar, leaving width minus one for the
    // text, just as in write_column_lines.
    const int room = widths[k] - 1;
    const char* text = cells[k].c_str();
    if (std::strcmp(kColumns[k].type, "char") == 0) {
      std::fprintf(out, " %-*s", room, text);
    } else {
      std::fprintf(out, " %*s", room, text);
    }
  }
  std::fprintf(out, "\n");
}

}  // namespace

void aimtune_output_table(const AimtuneFiles& files, const AimtuneImages& images,
                          const AimtuneSolution& solution, const AimtuneMatch& match,
                          AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  skyweave::OutputStream out;
  std::string error;
  if (!out.open(aimtune_output_name(files.refined_table), &error)) {
    std::printf("aimtune_output_table: %s\n", error.c_str());
    // Opening and committing fail with the same code, so only the printed message tells them
    // apart.
    status->code = (aimtune_code::kOutputTables << 16) | 0x46;
    return;
  }
  // Set from the first image and applied to all of them; a list mixing instruments would follow
  // the first.
  bool melk = false;
  std::vector<RowCells> rows;
  for (int i = 0; i < images.image_count; ++i) {
    const std::string& name = files.image_names[static_cast<std::size_t>(i)];
    if (status->verbose) {
      std::printf("\naimtune_output_table: Reading keyword data %s %s\n",
                  "from FITS file:", name.c_str());
    }
    KeyReader keys(name, i + 1, status->verbose != 0);
    // The header comes before the row even for the first image, because read_table_row needs melk.
    if (i == 0) {
      const TableHeader header = read_table_header(&keys);
      melk = header.instrume == "MELK";
      write_keyword_lines(out.get(), files, header, images.image_count);
    }
    rows.push_back(row_cells(i, name, read_table_row(&keys, melk), solution, match));
  }
  // With no images there are no column lines either, but the output is still committed.
  if (!rows.empty()) {
    const std::vector<int> widths = column_widths(rows);
    write_column_lines(out.get(), widths);
    for (const RowCells& row : rows) write_row(out.get(), row, widths);
  }
  // The individual prints are not checked, so after the open this is the one point where a failed
  // table reaches the status.
  if (!out.commit(&error)) {
    std::printf("aimtune_output_table: %s\n", error.c_str());
    status->code = (aimtune_code::kOutputTables << 16) | 0x46;
    return;
  }
  std::printf("\n");
}
