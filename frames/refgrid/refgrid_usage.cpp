// The usage text of refgrid.
#include <cstdio>
#include <string>

#include "frames/refgrid/refgrid_cmdline.h"

namespace {

// Both members point at string literals, so an entry owns nothing and stays valid for the whole
// run.
struct UsageEntry {
  const char* option_and_label;
  const char* help;
};

// -T is deliberately not listed (it is an expert option).
const UsageEntry kUsage[] = {
    {"-a delta_theta_min",
     "threshold for change between iterations in the rotation angle (theta); optional, "
     "(DEFAULT: 1.0),"},
    {"-d max_delta_CRPIX",
     "threshold for change between iterations in the position of the grid reference frame "
     "tangential point (CRPIXi); optional, (DEFAULT: 1.0),"},
    {"-i infilename",
     "name of input table file containing a set of values for each image; required (on "
     "command line or in namelist file),"},
    {"-l max_num_iteratns", "maximum number of iterations allowed; optional, (DEFAULT: 100),"},
    {"-n namelist", "name of namelist file; optional, (DEFAULT: no namelist file used),"},
    {"-o outfilename",
     "name of output file containing grid reference frame parameters; required (on command "
     "line or in namelist file),"},
    {"-p edge_padding",
     "edge padding of grid reference frame (in arcsec); optional, (DEFAULT: 0.0),"},
    {"-t projection_type",
     "projection type of the grid reference frame; optional, (DEFAULT: TAN),"},
    {"-c coordinate system",
     "coordinate system of the grid reference frame; optional, (DEFAULT: Equatorial),"},
    {"-e equinox", "equinox of the grid reference frame; optional, (DEFAULT: 2000),"},
    {"-v level",
     "verbose mode - level = 1 for major steps, level = 2 for more detailed output; optional, "
     "(DEFAULT: verbose mode turned off)."},
};

// Counts the help text alone; the tab and the 20 label columns come on top of it.
constexpr std::size_t kHelpWidth = 50;

// Prints one entry: the option and label padded to 20 characters, the help
// text wrapped at word boundaries onto continuation lines.
void print_entry(const UsageEntry& e) {
  // A label that fills the 20 columns still gets one blank before its help.
  std::printf("\n\t%-20s%s", e.option_and_label,
              std::char_traits<char>::length(e.option_and_label) >= 20 ? " " : "");
  // Each pass of the loop below takes one word up to the next blank, or up to the end of the text
  // for the last word.
  const std::string help = e.help;
  std::string line;
  std::size_t pos = 0;
  while (pos < help.size()) {
    std::size_t end = help.find(' ', pos);
    if (end == std::string::npos) end = help.size();
    const std::string word = help.substr(pos, end - pos);
    // The 1 is the joining blank: a line of 44 characters still takes a word of 5, giving 50, but
    // not one of 6. The test for an empty line lets a word longer than the width go out whole on
    // its own line instead of printing a blank line first.
    if (!line.empty() && line.size() + 1 + word.size() > kHelpWidth) {
      // The tab and 20 blanks put the continuation under the help column. After a label of 20
      // characters, such as "-c coordinate system", the first line starts one column further
      // right.
      std::printf("%s\n\t%20s", line.c_str(), "");
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // Steps over the blank; after the last word this passes the end of the text and stops the
    // loop.
    pos = end + 1;
  }
  // The last line is still unprinted when the loop ends. It gets no newline, because the next
  // entry and the closing text both begin with one.
  std::printf("%s", line.c_str());
}

}  // namespace

// Only prints; the exit status is left to run() and read_parameters, which call this when the
// argument count or the parsing fails.
void print_cmdln_info() {
  std::printf("\n\nusage:  refgrid <option flags> <specifications>\n"
              "\n        where <option flags> may be:  -a, -d, -i, -l, -n, -o, -p, -t, -c, -e, or -v,\n"
              "\n        any one of which, if specified, must be followed by a"
              "\n        blank and a corresponding specification, as follows.\n");
  // The flags named in the text above are a separate literal, so a newly listed option has to be
  // added both there and in kUsage.
  for (const UsageEntry& e : kUsage) print_entry(e);
  std::printf("\n        The option flags (with corresponding specifications) may be given\n"
              "        in arbitrary order.\n\n");
}
