// Combination labels (binary), line fields, and the start and end banners.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "merge/tallycheck/tallycheck.h"

namespace {

// Makes the text pieces the other steps print: base-2 labels, fixed-width fields and the two
// banners. binary works in a 32-character buffer filled from the left, so its callers trim the
// result, and it keeps two process-wide flags that limit its messages to one each. The banners go
// straight to standard output and leave the program name to the caller.
constexpr int kTextWidth = 32;

bool g_nlsb_reported = false;
bool g_negative_reported = false;

// " 3/05/07 at  9:04:07": month and hour blank-filled, the rest zero-filled.
std::string date_and_time() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%2d/%02d/%02d at %2d:%02d:%02d", t.tm_mon + 1, t.tm_mday,
                t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

double seconds(const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; }

}  // namespace

std::string binary(long long n, int m, skyweave::lines::LineWriter* out) {
  std::string text(kTextWidth, ' ');
  if (m > kTextWidth) {
    if (!g_nlsb_reported) out->text("BINARY - ERROR: NLSB = ").number(m).text("; illegal").end_line();
    g_nlsb_reported = true;
    return std::string(kTextWidth, '*');
  }
  // Negating in unsigned arithmetic also gives the right magnitude for the smallest long long,
  // which has no positive counterpart.
  const unsigned long long a = n < 0 ? 0ULL - static_cast<unsigned long long>(n)
                                     : static_cast<unsigned long long>(n);
  if (m < 1 && a == 0) m = 1;
  if (m < 1) {
    // The digit count is the integer part of log2(a) + 1, so 5 gives 3.32 and 3 digits. The extra
    // 0.00001 keeps an exact power such as 8 from dropping to 3 digits when the quotient rounds
    // low.
    const float digits = std::log10(static_cast<float>(a)) / std::log10(2.0f) + 1.00001f;
    m = std::min(kTextWidth, static_cast<int>(digits));
  }
  for (int i = 0; i < m; ++i) text[m - 1 - i] = ((a >> i) & 1ULL) != 0 ? '1' : '0';
  if (n >= 0) return text;
  // The sign replaces a leading zero if there is one: -5 in 8 digits becomes "-0000101". Without
  // one the text moves right by a character, as in "-101", unless all 32 are taken.
  if (text[0] == ' ' || text[0] == '0') {
    text[0] = '-';
  } else if (m == kTextWidth) {
    if (!g_negative_reported) {
      out->text("BINARY - WARNING: negative integer cannot be represented").end_line();
      out->text("                  as negative; absolute value = ").text(text).end_line();
    }
    g_negative_reported = true;
  } else {
    text = "-" + text.substr(0, kTextWidth - 1);
  }
  return text;
}

std::string maketfmt(const std::string& text, std::size_t n) {
  if (text.size() >= n) return text.substr(0, n);
  return std::string(n - text.size(), ' ') + text;
}

std::string makefmt(const std::string& text, std::size_t n) { return "\\ " + maketfmt(text, n); }

void aloha(int flag) {
  if (flag == 1) {
    std::printf(" Version: %s execution begun on %s\n", kTallycheckVersion,
                date_and_time().c_str());
    return;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(" %s execution ended on %s\n %9.2f CPU seconds used;%8.2f system seconds used.\n",
              kTallycheckVersion, date_and_time().c_str(), seconds(usage.ru_utime),
              seconds(usage.ru_stime));
}
