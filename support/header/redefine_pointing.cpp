// Refined and moving-target pointing applied to a header string. Every
// needed keyword is read before anything is written, so a header that lacks
// one of them is left byte for byte as it was.
#include "support/header/redefine_pointing.h"

#include <cstdio>

#include "support/header/header_strings.h"

namespace {

// A keyword to read, its bit in a "missing" result and the line printed
// (verbose) when it is missing.
struct NeededKey {
  const char* keyword;
  int bit;
  const char* missing_format;
};

// A keyword to overwrite, its new value and its bit in a "failed" result.
struct Replacement {
  const char* keyword;
  double value;
  int bit;
};

constexpr const char* kFindA = "redefine_pointing(): couldn't find \"%8s\" keyword\n";
constexpr const char* kFindB = "redefine_pointing(): couldn't find \"%8s\" keyword \n";
constexpr const char* kFindRa = "redefine_pointing(): couldn't find \"%6s\" keyword\n";
constexpr const char* kFindDec = "redefine_pointing(): couldn't find \"%7s\" keyword \n";
constexpr const char* kReplaceFailed = "redefine_pointing(): couldn't replace \"%s\" keyword \n";

// Reads keys[0..count) into values[]; returns the sum of the missing bits.
int read_needed(const char* header, const NeededKey* keys, int count, double* values,
                int verbose) {
  int missing = 0;
  for (int i = 0; i < count; ++i) {
    if (parse_double(header, &values[i], keys[i].keyword) != 0) {
      missing += keys[i].bit;
      if (verbose) std::printf(keys[i].missing_format, keys[i].keyword);
    }
  }
  return missing;
}

// Makes every replacement; returns minus the sum of the failed bits.
int replace_all(char* header, const Replacement* items, int count, int verbose) {
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    if (replace_keyword(header, items[i].value, items[i].keyword) != kReplaceDone) {
      failed += items[i].bit;
      if (verbose) std::printf(kReplaceFailed, items[i].keyword);
    }
  }
  return -failed;
}

bool has_cd_matrix(const char* header) {
  double v = 0.0;
  return parse_double(header, &v, "CD1_1") == 0 && parse_double(header, &v, "CD1_2") == 0 &&
         parse_double(header, &v, "CD2_1") == 0 && parse_double(header, &v, "CD2_2") == 0;
}

}  // namespace

int redefine_pointing(char* header, int verbose) {
  const bool cd_form = has_cd_matrix(header);
  double cd[4] = {0.0, 0.0, 0.0, 0.0};
  if (cd_form) {
    static const NeededKey kCdKeys[4] = {{"CD11RFND", 1, kFindA},
                                         {"CD12RFND", 2, kFindB},
                                         {"CD21RFND", 4, kFindB},
                                         {"CD22RFND", 8, kFindB}};
    const int missing = read_needed(header, kCdKeys, 4, cd, verbose);
    if (missing != 0) return missing;
  }
  static const NeededKey kPointingKeys[3] = {
      {"RARFND", 1, kFindRa}, {"DECRFND", 2, kFindDec}, {"CT2RFND", 4, kFindDec}};
  double pointing[3] = {0.0, 0.0, 0.0};
  const int missing = read_needed(header, kPointingKeys, cd_form ? 2 : 3, pointing, verbose);
  if (missing != 0) return missing;

  if (cd_form) {
    const Replacement items[6] = {{"CRVAL1", pointing[0], 1}, {"CRVAL2", pointing[1], 2},
                                  {"CD1_1", cd[0], 4},        {"CD1_2", cd[1], 8},
                                  {"CD2_1", cd[2], 16},       {"CD2_2", cd[3], 32}};
    return replace_all(header, items, 6, verbose);
  }
  const Replacement items[3] = {
      {"CRVAL1", pointing[0], 1}, {"CRVAL2", pointing[1], 2}, {"CROTA2", pointing[2], 4}};
  return replace_all(header, items, 3, verbose);
}

int moving_object_pointing_replacement(char* header, double ra, double dec, int verbose) {
  static const NeededKey kKeys[4] = {{"CRVAL1", 1, kFindA},
                                     {"CRVAL2", 2, kFindB},
                                     {"RA_REF", 4, kFindB},
                                     {"DEC_REF", 8, kFindB}};
  double v[4] = {0.0, 0.0, 0.0, 0.0};
  const int missing = read_needed(header, kKeys, 4, v, verbose);
  if (missing != 0) return missing;
  const Replacement items[2] = {{"CRVAL1", ra - v[2] + v[0], 1},
                                {"CRVAL2", dec - v[3] + v[1], 2}};
  return replace_all(header, items, 2, verbose);
}
