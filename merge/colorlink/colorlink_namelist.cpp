// Reading the section COLORLINKIN: the file, the section, its items and
// lines, and the checks made after the last item. The keys themselves are
// handled in colorlink_namelist_keys.cpp.
#include "merge/colorlink/colorlink_namelist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "merge/colorlink/colorlink_namelist_keys.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

constexpr const char* kSection = "&COLORLINKIN";
constexpr std::size_t kSectionLength = 12;

// The first blank-delimited word of text[from, to).
std::string first_word(const std::string& text, std::size_t from, std::size_t to) {
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  std::size_t end = from;
  while (end < to && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(from, end - from);
}

// One line of an item; lines without "=" are skipped.
int read_line(const std::string& line, NamelistRead* read) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return 1;
  return colorlink_namelist_key(first_word(line, 0, eq), first_word(line, eq + 1, line.size()),
                                read);
}

// The lines of one item; a line holding '&' ends the item. Result 1, -1
// or 0 as read_namelist's.
int read_item(const std::string& item, NamelistRead* read) {
  int result = 1;
  std::size_t start = 0;
  while (start <= item.size()) {
    std::size_t end = item.find('\n', start);
    if (end == std::string::npos) end = item.size();
    const std::string line = item.substr(start, end - start);
    if (line.find('&') != std::string::npos) break;
    const int r = read_line(line, read);
    if (r == 0) return 0;
    if (r == -1) result = -1;
    start = end + 1;
  }
  return result;
}

// The section body, item by item; an item holding '&' ends the section.
int read_body(const std::string& body, NamelistRead* read) {
  int result = 1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = body.find(',', start);
    const std::size_t end = comma == std::string::npos ? body.size() : comma;
    const std::string item = body.substr(start, end - start);
    const int r = read_item(item, read);
    if (r == 0) return 0;
    if (r == -1) result = -1;
    if (item.find('&') != std::string::npos || comma == std::string::npos) return result;
    start = comma + 1;
  }
}

// The input names must be given once each, numbered from 1 without a gap.
int check_input_names(ColorlinkFileCounts* counts, ColorlinkNamelist* nl) {
  for (int k = 0; k < kColorlinkMaxBands; ++k) {
    if (nl->input_mentions[k] > 1) {
      std::printf("\n* * * E R R O R:  Input file %d specified too many times - %d\n", k + 1,
                  nl->input_mentions[k]);
      return 0;
    }
  }
  const int* m = nl->input_mentions;
  const int given = static_cast<int>(std::count(m, m + kColorlinkMaxBands, 1));
  if (!std::all_of(m, m + given, [](int c) { return c == 1; })) {
    std::printf(
        "\n* * * E R R O R:  Unexpected input file specification - files not consecutive:\n\t\t  ");
    for (int k = 0; k < kColorlinkMaxBands; ++k) std::printf("%d  ", m[k]);
    std::printf("\n");
    return 0;
  }
  nl->input_count = given;
  if (given > 0) counts->nl_inputs = 1;
  return 1;
}

int check_optional_columns(const ColorlinkNamelist& nl) {
  for (int n = 0; n < nl.opt_column_count && n < kColorlinkMaxOptCols; ++n) {
    if (nl.opt_column[n] == kColorlinkNone) {
      std::printf("\n* * * E R R O R:  Missing optional input table column: %d\n", n + 1);
      return 0;
    }
  }
  return 1;
}

// The checks after the section; the namelist file echoed for NL_print 1.
int check_section(const std::string& text, ColorlinkFileCounts* counts, ColorlinkNamelist* nl) {
  if (check_input_names(counts, nl) == 0) return 0;
  if (nl->dump != kNlUnsetChoice && nl->dump_base == kColorlinkNone) {
    std::printf("\n* * * E R R O R:  Dump option set, but dump base file name missing.\n");
    return 0;
  }
  if (check_optional_columns(*nl) == 0) return 0;
  if (nl->nl_print == 1) {
    std::printf("\nContents of namelist file:\n");
    std::printf("\n%s\n", text.c_str());
  }
  return 1;
}

}  // namespace

ColorlinkNamelist::ColorlinkNamelist() {
  std::fill(snr_threshold, snr_threshold + kColorlinkMaxBands, kNlUnsetFloat);
  std::fill(snr_bin, snr_bin + 9, kNlUnsetFloat);
  std::fill(opt_column, opt_column + kColorlinkMaxOptCols, std::string(kColorlinkNone));
}

int colorlink_read_section(const std::string& file_text, const std::string& fname,
                           ColorlinkFileCounts* counts, ColorlinkNamelist* nl) {
  // The file is read as one C string: text after a NUL byte is not seen.
  const std::string text = file_text.substr(0, file_text.find('\0'));
  std::size_t at = text.find('&');
  while (at != std::string::npos && text.compare(at, kSectionLength, kSection) != 0)
    at = text.find('&', at + 1);
  if (at == std::string::npos) {
    std::printf("\n* * * E R R O R:  Failed to find desired section of namelist %s\n",
                fname.c_str());
    return 0;
  }
  NamelistRead read{nl, counts, 1};
  const int body = read_body(text.substr(at + kSectionLength), &read);
  if (body == 0) return 0;
  if (check_section(text, counts, nl) == 0) return 0;
  return body == -1 || read.result == -1 ? -1 : 1;
}

int read_namelist(const std::string& fname, ColorlinkFileCounts* counts, ColorlinkNamelist* nl) {
  *nl = ColorlinkNamelist();
  if (verbose_mode > 0) std::printf("\nRead namelist information.\n");
  std::ifstream in(fname, std::ios::binary);
  if (!in) {
    std::printf("\n* * * E R R O R:  Opening of namelist file %s failed.\n", fname.c_str());
    return 0;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty() || in.bad()) {
    std::printf("\n* * * E R R O R:  Reading of namelist file %s failed.\n", fname.c_str());
    return 0;
  }
  return colorlink_read_section(text, fname, counts, nl);
}
