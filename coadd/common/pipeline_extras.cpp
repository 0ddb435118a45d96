// The pipeline header extras: reading them frame by frame, the run's
// figures, and their header cards.
#include "coadd/common/pipeline_extras.h"

#include <algorithm>
#include <cstdio>

namespace {

// Collects header values frame by frame, reduces them to the run's figures and turns those into
// cards. Frame 0 must be read first, since it sets the instrument, the channel and the zody flag
// that later frames and the zodiacal cards depend on. The finishing step comes after the last
// frame and before the cards are made. A missing required keyword ends the reading of a frame with
// false and a status code.
bool missing(const char* key, const PipelineExtrasRules& rules, ModuleStatus* s) {
  std::printf("Missing keyword %s in input FITS file\n", key);
  s->code = module_code(rules.function, 0x06);
  return false;
}

// A keyword that is there but cannot be read counts as missing: the
// module has no other code for it.
bool read_double(fitsfile* f, const char* key, double* value) {
  int st = 0;
  fits_read_key(f, TDOUBLE, key, value, nullptr, &st);
  return st == 0;
}

// Takes a copy, so sorting leaves the caller's frame order alone. The list must not be empty, or
// the even branch would index before its start. For 3, 1, 2, 10 the result is 2.5.
double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

bool pipeline_extras_read_frame(int k, fitsfile* f, const PipelineExtrasRules& rules,
                                PipelineExtras* x, ModuleStatus* status) {
  if (k == 0) {
    char text[FLEN_VALUE] = "";
    int st = 0;
    if (fits_read_key(f, TSTRING, "INSTRUME", text, nullptr, &st) != 0) {
      return missing("INSTRUME", rules, status);
    }
    x->instrument = text;
    if (fits_read_key(f, TINT, "CHNLNUM", &x->channel, nullptr, &st) != 0) {
      std::printf("Missing keyword CHNLNUM  in input FITS file\n");
      status->code = module_code(rules.function, 0x06);
      return false;
    }
    // Must come before ZODY_EST is read below: the value is stored only while this is true, and a
    // first frame without the keyword turns it off again.
    x->zody = true;
  }
  double zody = 0;
  if (read_double(f, "ZODY_EST", &zody)) {
    if (x->zody) x->zody_values.push_back(zody);
  } else if (rules.zody_required) {
    return missing("ZODY_EST", rules, status);
  } else {
    std::printf("Warning: Missing keyword ZODY_EST In input FITS file\n");
    // Once cleared, the flag stays off and the values of later frames are ignored. A gap in a
    // later frame only makes zody_values shorter than utcs, so the two lists cannot be paired by
    // index.
    if (k == 0) x->zody = false;
  }
  double utcs = 0;
  if (!read_double(f, "UTCS_OBS", &utcs)) return missing("UTCS_OBS", rules, status);
  x->utcs.push_back(utcs);
  return true;
}

void filter_band(const std::string& instrument, int channel, const std::string& first_frame,
                 double* nomwave, double* filtwdth) {
  struct Band {
    const char* instrument;
    int channel;
    double nomwave, filtwdth;
  };
  static const Band kBands[] = {
      {"KORU", 1, 3.55, 0.74},  {"KORU", 2, 4.493, 1.02}, {"KORU", 3, 5.731, 1.41},
      {"KORU", 4, 7.872, 2.88}, {"MELK", 1, 23.68, 5.3},  {"MELK", 2, 71.42, 19},
      {"MELK", 3, 155.9, 34},
  };
  *nomwave = 0;
  *filtwdth = 0;
  if (instrument == "OSKX") {
    // The search covers the whole string, directories included, and the channel plays no part. A
    // name with both words gets the red values; one with neither keeps the zeros.
    if (first_frame.find("red") != std::string::npos) {
      *nomwave = 22.3;
      *filtwdth = 7.3;
    } else if (first_frame.find("blue") != std::string::npos) {
      *nomwave = 15.8;
      *filtwdth = 5.5;
    }
    return;
  }
  for (const Band& b : kBands) {
    // Each instrument and channel pair occurs once in the table, so going on after a match changes
    // nothing. KORU channel 2 gives 4.493 and 1.02, and a channel not listed keeps 0 and 0.
    if (instrument == b.instrument && channel == b.channel) {
      *nomwave = b.nomwave;
      *filtwdth = b.filtwdth;
    }
  }
}

void pipeline_extras_finish(const std::string& first_frame, const PipelineExtrasRules& rules,
                            PipelineExtras* x, int verbose) {
  if (rules.filter_table)
    filter_band(x->instrument, x->channel, first_frame, &x->nomwave, &x->filtwdth);
  if (x->zody && !x->zody_values.empty()) {
    // Starting limits beyond the expected values, so that the first frame's value replaces both.
    x->zodimin = 1e20;
    x->zodimax = -1e20;
    for (std::size_t i = 0; i < x->zody_values.size(); ++i) {
      const double z = x->zody_values[i];
      if (verbose) std::printf("i %d zody  %f\n", static_cast<int>(i), z);
      x->zodimin = std::min(x->zodimin, z);
      x->zodimax = std::max(x->zodimax, z);
    }
    x->zodimed = median_of(x->zody_values);
  }
  const std::size_t n = x->utcs.size();
  if (n > 0) {
    // Unlike the zodiacal median, this does not sort: it takes the middle in reading order, index
    // 2 of five frames or the mean of indices 1 and 2 of four. It is the median time, and utce the
    // latest, only when the frames are listed in time order.
    x->utcm = n % 2 ? x->utcs[n / 2] : 0.5 * (x->utcs[n / 2 - 1] + x->utcs[n / 2]);
    x->utce = x->utcs.back();
  }
  if (verbose) {
    std::printf("nimgs median %d %d utcm %f utce %f\n", static_cast<int>(n),
                static_cast<int>(n / 2), x->utcm, x->utce);
    std::printf("zmin max med %f %f %f\n", x->zodimin, x->zodimax, x->zodimed);
  }
}

std::vector<HeaderCard> pipeline_time_cards(const PipelineExtras& x) {
  return {double_card("UTCE_OBS", x.utce, "AOR end time from last BCD of AOR"),
          double_card("UTCM_OBS", x.utcm, "median BCD time in AOR")};
}

std::vector<HeaderCard> pipeline_photometric_cards(const PipelineExtras& x,
                                                   const PipelineExtrasRules& rules) {
  std::vector<HeaderCard> cards;
  // The rules alone decide here, so an instrument or channel without known figures still gets both
  // cards, with the value 0.
  if (rules.filter_table) {
    cards.push_back(
        double_card("NOMWAVE", x.nomwave, "Nominal central wavelength of filter (microns)"));
    cards.push_back(
        double_card("FILTWDTH", x.filtwdth, "width of filter between half-power points (microns)"));
  }
  if (x.zody) {
    cards.push_back(double_card("ZODIMIN", x.zodimin, "Minimum zodical background in AOR"));
    cards.push_back(double_card("ZODIMAX", x.zodimax, "Maximum zodical background in AOR"));
    cards.push_back(double_card("ZODIMED", x.zodimed, "Median  zodical background in AOR"));
  }
  return cards;
}
