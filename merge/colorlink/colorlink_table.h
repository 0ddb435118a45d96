// The band-merged table: one row per merged source and per source that
// stayed single, in ascending order on the long axis, and the counts of
// the band combinations its rows hold.
#pragma once

#include <string>
#include <vector>

#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_namelist.h"
#include "merge/colorlink/colorlink_refine.h"
#include "merge/colorlink/colorlink_sources.h"

// The header rows of the table and the columns they define. A column runs
// from one '|' of the names row to the next; its data cells are as wide.
struct ColorlinkTableLayout {
  std::vector<std::string> rows;  // names, types, units (and QUARN's fourth), no line end
  std::vector<int> width;         // every column's width, its '|' included
  int opt_pad[kColorlinkMaxOptCols] = {};
  int p13 = 0, p11 = 0, p10 = 0;  // widening that makes room for the real blank
};

// colorlink_file_banner: the first line of the table and the statistics
// file, "\  COLORLINK Vsn <version> run on <date>\n". Result 1, or -1 when
// the system time is unknown (date zero, warning printed).
int colorlink_file_banner(std::string* line);

// colorlink_keyword_lines: lines 1 to 5 of the table. Result 1, or -1 when
// the system time is unknown (date zero, warning printed).
int colorlink_keyword_lines(const ColorlinkFiles& files, const ColorlinkSources& sources,
                            int rows, std::string* text);

// colorlink_header_rows: the header rows of the run's project; the names
// of the optional columns are the namelist's. Result 1, or 0 with the
// message printed when an optional column's name does not fit its width.
int colorlink_header_rows(const ColorlinkSources& sources, const ColorlinkNamelist& nl,
                          ColorlinkTableLayout* layout);

// write_output_data_file: the table and the counts file into their outputs
// of the run. Every column whose values would reach its '|' is widened,
// header and data alike, by blanks before the text.
//   Result: 1, -1 (written; a warning was printed) or 0 (message printed)
int write_output_data_file(const ColorlinkFiles& files, const ColorlinkNamelist& nl,
                           const ColorlinkSources& sources, const ColorlinkMerged& merged);
