/*
 * Reads map text in which a Tile or Detection line ends the header and lines of comma-separated
 * numbers follow. Read has to find that marker first, since map_kind and header_lines decide how
 * lines and leading fields are counted. ReadDataLine loads a line into text_, and Fields parses it
 * only as far as asked: ParseNumbers takes the leading fields, then ParseImageNumbers goes on to
 * the frame numbers. This state describes one line at a time, so loading another discards it.
 * CheckAllLines goes through the data in order with NextDataLine.
 */
#include "starfit/map_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pixcore/status.h"
#include "starfit/status_codes.h"

namespace starfit {

MapFile::MapFile() : object(), File() {}

MapFile::MapFile(char const** descriptor, short level)
    : object(descriptor, level), File(descriptor, level) {}

MapFile::MapFile(char const** descriptor, int /*ignored*/, short level)
    : object(descriptor, level), File(descriptor, level) {}

int MapFile::Open(char const* mode) {
  // Forgets which line text_ holds, since the file may have changed between openings.
  text_file_line_ = 0;
  return File::Open(mode);
}

MapFile::~MapFile() { std::free(next_line_); }

void MapFile::Close() {
  text_file_line_ = 0;
  File::Close();
}

void MapFile::Read() {
  text_file_line_ = 0;
  if (!HasName() || !Opened()) return;
  const int lines = NumberLines();
  Rewind();
  char line[kMaxLineLength + 1];
  for (int i = 1; i <= lines; ++i) {
    // Emptied first so that a read that stores nothing cannot match the previous line again.
    line[0] = '\0';
    ReadLine(line);
    char* hash = std::strchr(line, '#');
    if (hash != nullptr) *hash = '\0';
    // The whole text before any # must equal the marker, so a longer line containing the word does
    // not end the header.
    const int kind = std::strcmp(line, "Detection") == 0 ? kDetectionMap
                     : std::strcmp(line, "Tile") == 0    ? kTileMap
                                                         : kUnknown;
    if (kind != kUnknown) {
      map_kind = kind;
      header_lines = i;
      return;
    }
  }
  Stat.PrintErrorMessage(this, "unknown format of the map file", code::kMapFormat);
}

}  // namespace starfit

namespace starfit {

namespace {

constexpr const char* kShortLine = "not enough numbers on the line in the map";
constexpr const char* kFewerImages =
    "the actual number of images in the map is less then what it is supposed to be";
constexpr const char* kMoreImages =
    "the actual number of images in the map is greater than expected, the number used =";

}  // namespace

int MapFile::Error(char const* message) {
  Stat.PrintErrorMessage(this, message, code::kMapLine);
  return code::kMapLine;
}

int MapFile::NumberUsefulLines() {
  if (!HasName() || !Opened()) return 0;
  const int lines = NumberLines();
  return lines > header_lines ? lines - header_lines : 0;
}

bool MapFile::ReadDataLine(int line) {
  if (map_kind == kUnknown) {
    Stat.PrintErrorMessage(this, "unknown map type", code::kMapFormat);
    return false;
  }
  if (text_.empty()) text_.assign(kMaxMapLine + 1, '\0');
  if (line < 0 || line >= NumberUsefulLines()) {
    Error(kShortLine);  // a line the map does not have holds no numbers
    return false;
  }
  const int file_line = header_lines + 1 + line;
  if (file_line == text_file_line_) return true;
  // Stays 0 until the read succeeds, so a failed or overlong line is not taken for a loaded one by
  // the next call.
  text_file_line_ = 0;
  ForgetFields();
  const int length = ReadNumberedLine(text_.data(), file_line, kMaxMapLine);
  if (length < 0) return false;
  if (length > kMaxMapLine) {
    Error("line too long in the map");
    return false;
  }
  text_length_ = length;
  text_file_line_ = file_line;
  return true;
}

namespace {

// strtol's reading of a base-10 number: white space, a sign, the digits,
// saturated at the range of long; `p` itself when no digit follows.
char const* ReadLong(char const* p, long* value) {
  // The common field: a few digits, no sign, far from the range's end.
  if (*p >= '0' && *p <= '9' && (p[1] < '0' || p[1] > '9' || p[2] < '0' || p[2] > '9' ||
                                 p[3] < '0' || p[3] > '9' || p[4] < '0' || p[4] > '9')) {
    // At most four digits get here, so v cannot exceed 9999 and needs no overflow test. For 305 it
    // goes 3, 30, 305.
    long v = *p - '0';
    char const* s = p + 1;
    while (*s >= '0' && *s <= '9') v = v * 10 + (*s++ - '0');
    *value = v;
    return s;
  }
  char const* s = p;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (*s < '0' || *s > '9') return p;
  // The negative range reaches one further than the positive one, hence the extra 1.
  const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1UL : LONG_MAX;
  unsigned long magnitude = 0;
  bool over = false;
  for (; *s >= '0' && *s <= '9'; ++s) {
    const unsigned long digit = static_cast<unsigned long>(*s - '0');
    // Tests before multiplying, so magnitude never wraps. Were the limit 127, 12 followed by 8
    // would be over, as 12 > (127 - 8) / 10 = 11, while 12 followed by 7 fits. Digits after an
    // overflow are still consumed, so s ends behind the whole number.
    if (over || magnitude > (limit - digit) / 10) {
      over = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  // The most negative value is chosen by name below, because its magnitude does not fit in a long
  // to be negated.
  if (over) magnitude = limit;
  *value = negative ? (magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude))
                    : static_cast<long>(magnitude);
  return s;
}

}  // namespace

void MapFile::ForgetFields() {
  fields_.clear();
  fields_at_ = 0;
  fields_ended_ = false;
}

size_t MapFile::Fields(size_t max) {
  // Goes on from where the last call on this line stopped.
  char const* p = text_.data() + fields_at_;
  while (!fields_ended_ && fields_.size() < max) {
    long value = 0;
    char const* end = *p == '\0' ? p : ReadLong(p, &value);
    if (end == p) {  // not a number: the line's numbers end here
      fields_ended_ = true;
      break;
    }
    fields_.push_back(value);
    p = end;
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    // Only a comma continues the list: 3,4 5 yields 3 and 4, and the rest is ignored.
    if (*p != ',') {
      fields_ended_ = true;
      break;
    }
    ++p;
  }
  fields_at_ = static_cast<size_t>(p - text_.data());
  // Earlier calls may have parsed more than max fields, so the result is capped.
  return fields_.size() < max ? fields_.size() : max;
}

int MapFile::GetNumbers(int line, int* tile, int* detection, int* count) {
  if (!ReadDataLine(line)) return map_kind == kUnknown ? code::kMapFormat : code::kMapLine;
  return ParseNumbers(tile, detection, count);
}

int MapFile::ParseNumbers(int* tile, int* detection, int* count) {
  const std::vector<long>& f = fields_;
  if (Fields(static_cast<size_t>(LeadingFields())) < static_cast<size_t>(LeadingFields())) {
    return Error(kShortLine);
  }
  const bool tiles = map_kind == kTileMap;
  // A tile map line is tile, count, frames; a detection map line is detection, tile, count,
  // frames.
  const long n = tiles ? f[1] : f[2];
  if (n < 0 || n > kMaxMapLine) return Error(kFewerImages);
  // Room for n more fields of a digit and a comma each.
  if (text_length_ < 2 * n + (tiles ? 3 : 5)) return Error(kFewerImages);
  if (tile != nullptr) *tile = static_cast<int>(tiles ? f[0] : f[1]);
  if (detection != nullptr) *detection = tiles ? 0 : static_cast<int>(f[0]);
  if (count != nullptr) *count = static_cast<int>(n);
  return 0;
}

int MapFile::FindMaxNImages(int* max_images) {
  if (map_kind == kUnknown) {
    Stat.PrintErrorMessage(this, "unknown map type", code::kMapFormat);
    return -1;
  }
  // Compares declared counts, so a frame repeated on a line counts twice here. One bad line makes
  // the whole result -1.
  int most = 0;
  const int lines = NumberUsefulLines();
  for (int i = 0; i < lines; ++i) {
    int count = 0;
    if (GetNumbers(i, nullptr, nullptr, &count) != 0) return -1;
    if (count > most) most = count;
  }
  if (max_images != nullptr) *max_images = most;
  return most;
}

int MapFile::GetImageNumbers(int line, int* frames, int count) {
  int filled = 0;
  return GetImageNumbers(line, frames, count, &filled) == 0 ? filled : -1;
}

int MapFile::GetImageNumbers(int line, int* frames, int count, int* filled) {
  int declared = 0;
  const int status = GetNumbers(line, nullptr, nullptr, &declared);
  if (status != 0) return status;
  return ParseImageNumbers(declared, frames, count, filled);
}

// Appends to the *filled frames already present, which lets several lines build one union. count
// limits the numbers taken from this line, not the total, so frames needs room for both. After an
// error, earlier numbers of the line may already have been added.
int MapFile::ParseImageNumbers(int declared, int* frames, int count, int* filled) {
  const size_t lead = static_cast<size_t>(LeadingFields());
  const std::vector<long>& f = fields_;
  // Asks for one field more than declared to notice a surplus. ParseNumbers must have succeeded on
  // this line, or the unsigned subtraction could wrap.
  const size_t given = Fields(lead + static_cast<size_t>(declared) + 1) - lead;
  if (given < static_cast<size_t>(declared)) return Error(kFewerImages);
  if (given > static_cast<size_t>(declared) && Stat.verbose) {
    Stat.PrintMessage(this, kMoreImages, declared);
  }
  const int wanted = declared < count ? declared : count;
  for (int i = 0; i < wanted; ++i) {
    const long number = f[lead + static_cast<size_t>(i)];
    // The map counts frames from 1, so 7 becomes 6 below. The upper bound applies only once
    // image_count is set.
    if (number < 1 || (image_count > 0 && number > image_count)) {
      return Error("frame number out of range in the map");
    }
    const int frame = static_cast<int>(number - 1);
    bool seen = false;  // held once, whether from an earlier line or this one
    for (int j = 0; j < *filled && !seen; ++j) seen = frames[j] == frame;
    if (!seen) frames[(*filled)++] = frame;
  }
  return 0;
}

int MapFile::LocateLine(int line, int id) {
  const bool tiles = map_kind == kTileMap;
  auto holds = [&](int l) {
    int tile = 0, detection = 0, count = 0;
    // A line that cannot be parsed counts as no match and the search goes on, though its error has
    // been reported.
    if (GetNumbers(l, &tile, &detection, &count) != 0) return false;
    return (tiles ? tile : detection) == id;
  };
  if (map_kind == kUnknown) {
    Stat.PrintErrorMessage(this, "unknown map type", code::kMapFormat);
    return -1;
  }
  // The suggested line is tried first, which avoids a scan when map and detection list run in
  // step. Otherwise the first line holding the id wins.
  if (line >= 0 && line < NumberUsefulLines() && holds(line)) return line;
  for (int l = 0; l < NumberUsefulLines(); ++l) {
    if (holds(l)) return l;
  }
  const std::string text = std::to_string(id);
  Stat.PrintErrorMessage(this,
                         tiles ? "cannot match tile_number from the detection list with the "
                                 "map,tile_number="
                               : "cannot match det_id from the detection list with the map,det_id=",
                         text.c_str(), code::kMapLine);
  return -1;
}

bool MapFile::NextDataLine() {
  // The stream stands at the start of the line after text_'s: read on
  // without a seek, keeping what ReadNumberedLine keeps of a line.
  ForgetFields();
  // getline enlarges next_line_ as needed and reuses it for later lines; the destructor frees it.
  const ssize_t taken = getline(&next_line_, &next_capacity_, stream);
  if (taken <= 0) {
    text_file_line_ = 0;
    Error(kShortLine);
    return false;
  }
  pixcore::io_counters().file_characters_read += taken;
  // The last line of a file may lack its newline, so it is subtracted only when present.
  const size_t length = static_cast<size_t>(taken) - (next_line_[taken - 1] == '\n' ? 1 : 0);
  const size_t kept = length < kMaxMapLine ? length : kMaxMapLine;
  std::memcpy(text_.data(), next_line_, kept);
  text_[kept] = '\0';
  // Keeps the line number in step with text_, so ReadDataLine can reuse this line without reading
  // it again.
  ++text_file_line_;
  if (length > kMaxMapLine) {
    text_file_line_ = 0;
    Error("line too long in the map");
    return false;
  }
  text_length_ = static_cast<int>(length);
  return true;
}

bool MapFile::CheckAllLines() {
  if (map_kind == kUnknown) {
    Stat.PrintErrorMessage(this, "unknown map type", code::kMapFormat);
    return false;
  }
  std::vector<int> frames;
  const int lines = NumberUsefulLines();
  // The lines in order, each read once: a map of 10^5 lines is checked
  // in about the time of reading it.
  for (int l = 0; l < lines; ++l) {
    const bool have = l == 0 ? ReadDataLine(0) : NextDataLine();
    if (!have) return false;
    int tile = 0, detection = 0, count = 0;
    if (ParseNumbers(&tile, &detection, &count) != 0) return false;
    frames.resize(static_cast<size_t>(count));
    // Restarts for every line, so repeats are dropped within a line while different lines may
    // share frames.
    int filled = 0;
    if (ParseImageNumbers(count, frames.data(), count, &filled) != 0) return false;
  }
  return true;
}

}  // namespace starfit
