/*
 * Turns a set of grid values into the fixed sequence of GRF table lines and writes them to disk.
 * The line number drives everything: write_output_file counts through the table, grf_table_line
 * picks the character, integer or real generator for each number, and that generator's switch
 * chooses keyword and format. The text goes to an output stream that gives the file its name at
 * the commit, so a failure at any earlier point ends in a discard.
 */
#include "frames/refgrid/grf_table.h"

#include <cmath>
#include <cstdio>

#include "support/common/date_time_line.h"
#include "support/output/output_stream.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string date_text(const std::tm* now) {
  // The month indexes kMonths, so a value outside 0 to 11 is turned away before it can read past
  // the array.
  if (now == nullptr || now->tm_mon < 0 || now->tm_mon > 11) return "UNKNOWN DATE & TIME.";
  char text[80];
  // Month 2, day 5, year field 124 and time 7:08:09 give "Mar 05, 2024, 07:08:09".
  std::snprintf(text, sizeof text, "%s %.2d, %.4d, %.2d:%.2d:%.2d", kMonths[now->tm_mon],
                now->tm_mday, now->tm_year + 1900, now->tm_hour, now->tm_min, now->tm_sec);
  return text;
}

template <typename... Args>
std::string format_line(const char* format, Args... args) {
  // Holds 159 characters, and longer text is cut, newline included. Values of free length go
  // through generate_char_outline, which joins strings instead.
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string generate_char_outline(int line, const std::string& version, const GrfTableValues& v,
                                  const std::tm* now) {
  switch (line) {
    case 0: return "\\char comment = Output from refgrid, version " + version + "\n";
    case 1: return "\\char Date-Time = " + date_text(now) + "\n";
    case 12: return "\\char PROJTYPE = " + v.projection + "\n";
    case 13: return "\\char COORDINATE_SYSTEM = " + v.coord_system + "\n";
    case 14: return "\\char CTYPE1 = " + v.ctype1 + "\n";
    case 15: return "\\char CTYPE2 = " + v.ctype2 + "\n";
    default: return "";
  }
}

std::string generate_int_outline(int line, const GrfTableValues& v) {
  switch (line) {
    case 9: case 10: return format_line("\\int  NAXIS%.1d = %d\n", line - 8, v.naxis[line - 9]);
    case 11: return format_line("\\int  EQUINOX = %d\n", v.equinox);
    default: return "";
  }
}

std::string generate_real_outline(int line, const GrfTableValues& v) {
  switch (line) {
    case 2: case 3: return format_line("\\real CRVAL%.1d = %.6f\n", line - 1, v.crval[line - 2]);
    case 4: case 5: return format_line("\\real CRPIX%.1d = %.2f\n", line - 3, v.crpix[line - 4]);
    case 6: return format_line("\\real CROTA2 = %.5f\n", v.crota2);
    case 7: case 8: return format_line("\\real CDELT%.1d = %.5E\n", line - 6, v.cdelt[line - 7]);
    case 16: case 17:
      // The first increment is negative in a GRF, hence the absolute value: 3600 pixels of -1/3600
      // degree give an extent of 1.000000.
      return format_line("\\real EXTENT_%c = %.6f\n", line == 16 ? 'X' : 'Y',
                         v.naxis[line - 16] * std::fabs(v.cdelt[line - 16]));
    default: return "";
  }
}

std::string grf_table_line(int line, const std::string& version, const GrfTableValues& v,
                           const std::tm* now) {
  // These ranges must match the case labels in the generators. A number sent to the wrong one
  // yields an empty string, which is written without any error.
  if (line == 0 || line == 1 || (line >= 12 && line <= 15))
    return generate_char_outline(line, version, v, now);
  if (line >= 9 && line <= 11) return generate_int_outline(line, v);
  // Has to come before the fallback to the real generator, which has no case for the last line.
  if (line == kGrfTableLines - 1) return std::string(30, ' ') + "\n";
  return generate_real_outline(line, v);
}

int write_output_file(const std::string& fname, const std::string& version,
                      const GrfTableValues& v, int verbose) {
  if (verbose >= 1) std::printf("\nWrite output (grid reference frame) data.\n");
  if (verbose == 2) std::printf("\n");
  skyweave::OutputStream out;
  std::string reason;
  if (!out.open(fname, &reason)) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n", fname.c_str());
    std::printf("%s\n", reason.c_str());
    return 0;
  }
  std::tm now{};
  // A missing clock does not stop the write; the null pointer passed on makes the date line say
  // that the time is unknown.
  const bool have_time = skyweave::local_time_now(&now);
  bool ok = true;
  for (int line = 0; line < kGrfTableLines && ok; ++line) {
    const std::string text = grf_table_line(line, version, v, have_time ? &now : nullptr);
    if (verbose == 2 && line < kGrfTableLines - 1) std::printf("   %s", text.c_str());
    ok = std::fputs(text.c_str(), out.get()) != EOF;
  }
  // Buffered lines only reach the disk at the commit, so a full disk shows
  // up there; the table gets its name only when written whole.
  if (!ok || !out.commit(&reason)) {
    out.discard();
    std::printf("\n* * * E R R O R:  EOF/Write error in output file.\n");
    if (!reason.empty()) std::printf("%s\n", reason.c_str());
    return 0;
  }
  return 1;
}
