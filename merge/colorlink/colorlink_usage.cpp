// The usage text of colorlink.
#include <cstdio>

#include "merge/colorlink/colorlink_cmdline.h"
#include "merge/colorlink/colorlink_settings.h"

// clang-format off
void print_cmdln_info() {
  // The text goes to stdout, one printf per option, with adjacent literals joined into a single
  // format string. A literal percent sign added anywhere here would have to be written as %%.
  std::printf("\n\nusage:  colorlink <option flags> <specifications>\n");
  // These two lines repeat the flags of the paragraphs below, so a new option has to be entered in
  // both places.
  std::printf("\n        where <option flags> may be:  -b, -d, -i, -n, -o, -p,");
  std::printf("\n                                      -q, -r, -s, -t, or -v,\n");
  std::printf("\n        any one of which, if specified, must be followed by a");
  std::printf("\n        blank and a corresponding specification, as follows.\n");
  std::printf("\n\t-b basefilename   base of (output) dump file names"
              " (for ORLIX only);\n\t                  optional,"
              " (the string '#.tbl', where # = band no.,"
              "\n\t                  will be added automatically"
              " to the basefilename),\n");
  std::printf("\n\t-d d_value        produce dump output - d_value = 1"
              " for basic output,"
              "\n\t                  d_value = 2 for expanded output"
              " (for ORLIX only);\n\t                  optional,"
              " (DEFAULT:  no dump output produced),\n");
  // The upper limit comes from kColorlinkMaxBands, which also sizes the per-band arrays of the
  // table writer, so the text follows when it changes; the lower limit of 2 is plain text.
  std::printf("\n\t-i infilenames    name of input point-source files (2-%d"
              " files, names\n\t                  separated by a blank);"
              " required (on command line\n"
              "\t                  or in namelist file),\n", kColorlinkMaxBands);
  std::printf("\n\t-n namelist       name of namelist file; optional,\n"
              "\t                  (DEFAULT:  no namelist file used),\n");
  std::printf("\n\t-o outfilename    name of output colorlinked file;"
              " required (on command\n"
              "\t                  line or in namelist file),\n");
  // The table writer tests the global project for 2 to select the QUARN columns; any other value
  // falls to the ORLIX ones.
  std::printf("\n\t-p project        project data is from,"
              "\n\t                  project = 1 for ORLIX (= DEFAULT),"
              "\n\t                  project = 2 for QUARN; optional,\n");
  std::printf("\n\t-q spcmbfilename  name of (QA) spectral combination"
              " counts file;\n"
              "\t                  required (on command line or"
              " in namelist file),\n");
  std::printf("\n\t-r bprufilename   name of band-pair reg. uncertainties"
              " file; optional,"
              "\n\t                  (DEFAULT:  no BPRU file - use"
              " default values),\n");
  std::printf("\n\t-s statfilename   name of (output) statistics file"
              " (for ORLIX only);"
              "\n\t                  required (on command line"
              " or in namelist file),\n");
  // Ids are matched to bands by position, so a band without a traced source needs the 0 as a
  // placeholder. With three input files, "-t 12 0 7" names source 12 of the first and source 7 of
  // the third.
  std::printf("\n\t-t id. nos.       trace (input) point sources through the"
              " processing\n\t                  (id. nos. must be a list of"
              " one point source per\n\t                  band, given in the same"
              " order as input files, or\n\t                  zero, if no source"
              " is desired in this band,\n\t                  separated by"
              " blanks); optional,\n"
              "\t                  (DEFAULT:  no trace output produced),\n");
  // The last option ends in a full stop, the ones before it in a comma.
  std::printf("\n\t-v level          verbose mode - level = 1 for major steps,"
              "\n\t                  level = 2 for more detailed output;"
              " optional,\n"
              "\t                  (DEFAULT:  verbose mode turned off).\n");
  std::printf("\n        The option flags (with corresponding specifications)"
              " may be given\n        in arbitrary order.\n\n");
}
// clang-format on
