// Text rules of the TARN format: keyword lines, names-row layout, header
// cells, data cells and number texts. No I/O and no library state here.
#include "support/table/tarn_format.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kKeyLineChars = 256;  // characters 0..255 of a keyword line
// One character less than the field size leaves room for the terminating zero. Longer names are
// cut at this length without an error.
constexpr size_t kNameMax = kTblColTextSize - 1;
constexpr size_t kHeaderTextMax = 79;

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Cuts src silently to size - 1 characters and terminates it. size must be at least 1, because
// size - 1 is unsigned and would wrap around at 0.
void copy_bounded(char* dst, size_t size, const std::string& src) {
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

void trim_right_blanks(std::string* s) {
  while (!s->empty() && s->back() == ' ') s->pop_back();
}

void trim_left_blanks_tabs(std::string* s) {
  size_t i = 0;
  while (i < s->size() && ((*s)[i] == ' ' || (*s)[i] == '\t')) ++i;
  s->erase(0, i);
}

// Recognises the type word at the start of the name part once; returns the
// type code and sets *cut to the number of characters it takes.
int keyword_type_word(const std::string& part, size_t* cut) {
  // Only all-lower or all-upper spellings match; "Char x" keeps its word in the name and gets no
  // type. The cut for the text words includes the separator, so "char name" loses 5 characters and
  // leaves "name". The number words are cut exactly, and the caller trims the blanks that follow
  // them.
  if (starts_with(part, "char") || starts_with(part, "CHAR")) {
    *cut = (starts_with(part, "character") || starts_with(part, "CHARACTER")) ? 10 : 5;
    return TBL_TYPE_TEXT;
  }
  if (starts_with(part, "int") || starts_with(part, "INT")) {
    *cut = 3;
    return TBL_TYPE_INT;
  }
  if (starts_with(part, "float") || starts_with(part, "FLOAT")) {
    *cut = 5;
    return TBL_TYPE_DOUBLE;
  }
  if (starts_with(part, "real") || starts_with(part, "REAL")) {
    *cut = 4;
    return TBL_TYPE_DOUBLE;
  }
  *cut = 0;
  return TBL_TYPE_NONE;
}

// The value after "=" at position eq: blanks, one opening quote, text up to
// the next quote or the end; *after is the position after a closing quote.
std::string keyword_value(const char* line, size_t n, size_t eq, size_t* after) {
  // For ='x y ' rest, the value is "x y" and *after points at the blank before "rest". Either
  // quote character ends the text, whichever one opened it. Without a closing quote the value runs
  // to n and *after equals n, which means that no trailing text is left.
  size_t i = eq + 1;
  while (i < n && line[i] == ' ') ++i;
  if (i < n && (line[i] == '\'' || line[i] == '"')) ++i;
  size_t start = i;
  while (i < n && line[i] != '\'' && line[i] != '"') ++i;
  std::string value(line + start, i - start);
  *after = (i < n) ? i + 1 : i;
  trim_right_blanks(&value);
  trim_left_blanks_tabs(&value);
  return value;
}

// Comments by type (the name and value may change for comment/history).
void keyword_comment(int type, const char* line, size_t n, size_t after, std::string* name,
                     std::string* value, std::string* comment) {
  if (type == TBL_TYPE_DOUBLE || type == TBL_TYPE_INT) {
    // The last slash starts the comment, while the value ends at its first blank or slash: "12.5 /
    // mm" gives "12.5" and "/ mm". The erase position is always found, because a slash is known to
    // be present.
    size_t slash = value->rfind('/');
    if (slash != std::string::npos) {
      *comment = value->substr(slash);
      value->erase(value->find_first_of(" /"));
    }
  } else if (type == TBL_TYPE_TEXT) {
    if (!tarn_is_comment_name(name->c_str())) {
      if (after < n) comment->assign(line + after, n - after);
    } else if (value->empty()) {
      // Handles a comment keyword whose text follows without "=". The name "comment made by hand"
      // splits into the name "comment" and the value " made by hand". The test above has matched 7
      // characters, so the resize can only shorten the name.
      if (name->size() > 7) *value = name->substr(7);
      name->resize(7);
    }
  }
}

}  // namespace

int tarn_parse_keyword(const char* line, size_t len, TblKeyword* rec) {
  // Leaves before anything is written to *rec. It also guarantees n >= 2 below, so the search from
  // line + 1 has at least one character. Character 0 is taken to be the backslash and is not
  // tested.
  if (len <= 1 || line[1] == ' ') return TBL_COMMENT;
  size_t n = len < kKeyLineChars ? len : kKeyLineChars;
  const void* eqp = std::memchr(line + 1, '=', n - 1);
  std::string part;
  // n stands for "nothing after the value" and stays so when the line has no "=".
  size_t after = n;
  std::string value;
  if (eqp != nullptr) {
    size_t eq = static_cast<const char*>(eqp) - line;
    // Double quotes are dropped from the name part only when there is an "="; without one the rest
    // of the line is taken unchanged.
    for (size_t i = 1; i < eq; ++i)
      if (line[i] != '"') part.push_back(line[i]);
    trim_right_blanks(&part);
    value = keyword_value(line, n, eq, &after);
  } else {
    part.assign(line + 1, n - 1);
  }
  size_t cut = 0;
  int type = keyword_type_word(part, &cut);
  // The clamp matters for a bare "char": its cut is 5 but the part has 4 characters, and substr
  // throws when it starts beyond the end.
  std::string name = part.substr(cut < part.size() ? cut : part.size());
  trim_left_blanks_tabs(&name);
  std::string comment;
  keyword_comment(type, line, n, after, &name, &value, &comment);
  rec->type = type;
  copy_bounded(rec->name, sizeof rec->name, name);
  copy_bounded(rec->value, sizeof rec->value, value);
  copy_bounded(rec->comment, sizeof rec->comment, comment);
  return TBL_OK;
}

void tarn_names_layout(const char* line, size_t len, std::vector<int>* ends,
                       std::vector<std::string>* names, bool* bar_form) {
  ends->clear();
  names->clear();
  *bar_form = std::memchr(line, '|', len) != nullptr;
  // Only a bar closes a column, so text after the last bar is dropped, and a backslash ends the
  // row. "|ra |dec|" gives the ends 4 and 8 with the names "ra" and "dec". Blanks inside a name
  // vanish too.
  if (*bar_form) {
    std::string cur;
    for (size_t i = 0; i < len && line[i] != '\\'; ++i) {
      char c = line[i];
      if (c == '|') {
        // A bar at position 0 opens the first column. Counting it as an end would add an empty
        // column and shift all the others.
        if (i == 0) continue;
        ends->push_back(static_cast<int>(i));
        names->push_back(cur);
        cur.clear();
      } else if (c != ' ' && cur.size() < kNameMax) {
        cur.push_back(c);
      }
    }
  } else {
    std::vector<size_t> starts;
    // Without bars, a column starts at each non-blank that follows a blank and ends just before
    // the next start: "ra  dec" gives the ends 3 and 6. The names stay empty here, so the loop
    // below calls them field.0 and field.1. An empty line gives no columns, and len - 1 is then
    // not evaluated.
    for (size_t i = 0; i < len; ++i)
      if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) starts.push_back(i);
    for (size_t k = 0; k < starts.size(); ++k) {
      size_t end = (k + 1 < starts.size()) ? starts[k + 1] - 1 : len - 1;
      ends->push_back(static_cast<int>(end));
      names->emplace_back();
    }
  }
  for (size_t k = 0; k < names->size(); ++k)
    if ((*names)[k].empty()) (*names)[k] = "field." + std::to_string(k);
}

// With the ends 4 and 8, column 0 spans [0, 4) and column 1 spans [4, 9). An inner bar position
// thus belongs to the cell on its right, and the last cell also takes its own end position. k must
// be a valid index.
void tarn_cell_span(const std::vector<int>& ends, int k, long* from, long* to) {
  int last = static_cast<int>(ends.size()) - 1;
  *from = (k == 0) ? 0 : ends[k - 1];
  *to = (k == last) ? ends[k] + 1L : ends[k];
}

bool tarn_span_crossed(const char* line, long len, long from, long to) {
  // Positions outside the line count as blank, so a short row passes the test. One character on
  // the bar position is accepted as long as its left neighbour is blank.
  auto filled = [&](long i) { return i >= 0 && i < len && line[i] != ' '; };
  const bool left = from > 0 && filled(from - 1) && filled(from);
  return left || (filled(to - 1) && filled(to));
}

std::string tarn_header_text(const char* line, size_t len, long from, long to) {
  std::string text;
  for (long i = from; i <= to && i < static_cast<long>(len); ++i)
    if (line[i] != '|') text.push_back(line[i]);
  // An empty result means that the span held no characters apart from bars, as when the row is too
  // short. A cell that is present but blank gives " " instead, so callers can tell the two apart.
  if (text.empty()) return text;
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return " ";
  size_t e = text.find_last_not_of(' ');
  text = text.substr(b, e - b + 1);
  if (text.size() > kHeaderTextMax) text.resize(kHeaderTextMax);
  return text;
}

void tarn_trim(const char** begin, const char** end) {
  while (*end > *begin && (*end)[-1] == ' ') --*end;
  while (*begin < *end && **begin == ' ') ++*begin;
}

int tarn_to_int(const char* text, int* out) {
  *out = 0;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return TBL_CONVERT;
  // The digits are checked first because strtoll would skip leading white space and stop quietly
  // at trailing text.
  for (const char* q = p; *q != '\0'; ++q)
    if (!std::isdigit(static_cast<unsigned char>(*q))) return TBL_CONVERT;
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  // ERANGE catches digit strings too long for long long, and the comparisons catch the rest:
  // "2147483648" is refused and *out stays 0. errno is cleared beforehand because strtoll sets it
  // only on failure.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return TBL_CONVERT;
  *out = static_cast<int>(v);
  return TBL_OK;
}

namespace {

// A plain decimal (digits, a point, an exponent) read whole by
// std::from_chars, which rounds as strtod does at a fraction of its cost;
// false for every other text, and for values beyond a double's range,
// which strtod then reads.
bool plain_decimal(const char* text, const char* digits, double* out) {
  // from_chars also accepts a minus sign, "inf" and "nan". This test leaves those to strtod and
  // stops "+-5" from being read as -5.
  if (!std::isdigit(static_cast<unsigned char>(*digits)) && *digits != '.') return false;
  const char* end = digits + std::strlen(digits);
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(digits, end, v);
  // The whole text must be used up, so "1.5D+03" fails here although 1.5 was read. The sign is
  // applied afterwards, which keeps "-0" as negative zero.
  if (r.ec != std::errc() || r.ptr != end) return false;
  *out = text[0] == '-' ? -v : v;
  return true;
}

// One whole-text decimal read (no leading white space, no hex forms).
bool whole_double(const char* text, double* out) {
  if (*text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  const char* p = (*text == '+' || *text == '-') ? text + 1 : text;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
  if (plain_decimal(text, p, out)) return true;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // Only unread text counts as failure. The range is not tested, so "1e999" comes out as infinity,
  // and *out is written only on success.
  if (end == text || *end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

int tarn_to_double(const char* text, double* out) {
  *out = 0.0;
  if (whole_double(text, out)) return TBL_OK;
  std::string retry(text);
  // Only the first D is replaced: "1.5D+03" fails as it stands, then reads as "1.5e+03", giving
  // 1500.
  size_t d = retry.find_first_of("dD");
  if (d == std::string::npos) return TBL_CONVERT;
  retry[d] = 'e';
  if (whole_double(retry.c_str(), out)) return TBL_OK;
  *out = 0.0;
  return TBL_CONVERT;
}

namespace {

bool reads_back(const char* text, double v) {
  double back = std::strtod(text, nullptr);
  // NaN never equals itself, so it needs its own test. The sign comparison below separates -0.0
  // from 0.0, which == treats as equal.
  if (std::isnan(v)) return std::isnan(back);
  return back == v && std::signbit(back) == std::signbit(v);
}

}  // namespace

std::string tarn_shortest_text(double v) {
  char buf[64];
  // Precision grows until the text reads back: 0.1 stops at 1 digit, while 1.0/3 needs 16.
  // Seventeen significant digits are enough for every finite double.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (reads_back(buf, v)) return buf;
  }
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string tarn_number_text(double v) {
  // "%f" of the largest double takes 309 digits before the point, so the buffer has to be this
  // large. 2.5 stays "2.500000", but 1e-7 would print as "0.000000" and becomes "1e-07" instead.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", v);
  if (reads_back(buf, v)) return buf;
  return tarn_shortest_text(v);
}

char tarn_type_letter(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

std::string tarn_type_word(const std::string& type) {
  // Only the first letter decides, so "Integer" gives "int". Text with any other first letter
  // comes back without its leading blanks and tabs.
  switch (tarn_type_letter(type.c_str())) {
    case 'r':
      return "real";
    case 'i':
      return "int";
    case 'f':
      return "float";
    case 'd':
      return "double";
    case 'c':
      return "char";
    default:
      break;
  }
  std::string t = type;
  trim_left_blanks_tabs(&t);
  return t;
}

bool tarn_is_comment_name(const char* name) {
  static const char* const kWords[] = {"comment", "history"};
  for (const char* w : kWords) {
    size_t i = 0;
    // Both words have 7 letters, and keyword_comment splits names at that length. A shorter name
    // stops at its terminating zero, and a longer one such as "comments" matches by its beginning.
    while (i < 7 && name[i] != '\0' && std::tolower(static_cast<unsigned char>(name[i])) == w[i])
      ++i;
    if (i == 7) return true;
  }
  return false;
}
