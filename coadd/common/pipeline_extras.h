// The pipeline header extras of the co-addition modules (option -p): the
// observation times and zodiacal background of the frames of a run, and
// the filter's nominal wavelength and width, collected from the frame
// headers while the geometry input is read and written into every tile
// header.
#pragma once

#include <fitsio.h>

#include <string>
#include <vector>

#include "outliers/common/header_groups.h"
#include "support/module/module_kit.h"

// Where the modules differ.
struct PipelineExtrasRules {
  int function = 0x05;         // code of a missing keyword: function << 16 | 0x06
  bool zody_required = false;  // ZODY_EST in every frame (else optional)
  bool filter_table = true;    // NOMWAVE and FILTWDTH made and written
};

struct PipelineExtras {
  std::string instrument;            // INSTRUME of the first frame
  int channel = 0;                   // CHNLNUM of the first frame
  bool zody = false;                 // ZODIMIN, ZODIMAX, ZODIMED made
  double nomwave = 0, filtwdth = 0;  // [micron]
  double utce = 0, utcm = 0;         // end and middle time
  double zodimin = 0, zodimax = 0, zodimed = 0;
  std::vector<double> utcs;         // per frame
  std::vector<double> zody_values;  // the frames that hold ZODY_EST
};

// pipeline_extras_read_frame: the keywords of frame k (from 0), in the
// order the modules read them: INSTRUME and CHNLNUM (first frame only),
// ZODY_EST, UTCS_OBS.
//   Result: true; false with status->code = function << 16 | 0x06 and
//   "Missing keyword <name> in input FITS file\n" (INSTRUME, CHNLNUM,
//   UTCS_OBS, and ZODY_EST when required). An optional ZODY_EST missing
//   prints "Warning: Missing keyword ZODY_EST In input FITS file\n": in the
//   first frame no zodiacal keywords are made, in a later frame only that
//   frame is left out of them.
bool pipeline_extras_read_frame(int k, fitsfile* f, const PipelineExtrasRules& rules,
                                PipelineExtras* extras, ModuleStatus* status);

// pipeline_extras_finish: NOMWAVE and FILTWDTH from the first frame's name,
// INSTRUME and CHNLNUM; ZODIMIN, ZODIMAX, ZODIMED; UTCM_OBS (the middle
// frame's UTCS_OBS, for an even count the mean of the two middle ones) and
// UTCE_OBS (the last frame's). Verbose prints the zodiacal values and the
// summary lines.
void pipeline_extras_finish(const std::string& first_frame, const PipelineExtrasRules& rules,
                            PipelineExtras* extras, int verbose);

// filter_band: NOMWAVE and FILTWDTH [micron] of an instrument and channel
// (INSTRUME compared exactly; for "OSKX" the first frame's name decides:
// "red" before "blue"); 0 and 0 for anything else.
void filter_band(const std::string& instrument, int channel, const std::string& first_frame,
                 double* nomwave, double* filtwdth);

// The cards written after the time group (UTCE_OBS, UTCM_OBS) and after the
// photometric group (NOMWAVE and FILTWDTH when the rules make them, the
// three zodiacal cards when made).
std::vector<HeaderCard> pipeline_time_cards(const PipelineExtras& extras);
std::vector<HeaderCard> pipeline_photometric_cards(const PipelineExtras& extras,
                                                   const PipelineExtrasRules& rules);
