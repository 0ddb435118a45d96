/*
 * Turns a seed into a three-band catalogue, writes one list table per band and a namelist into the
 * given directory, and runs colorlink on them. The generated sources are returned beside the file
 * names and the program result, so a test can check the merged output against its input. Tables
 * and namelist must be on disk before the run starts.
 */
#include "merge/common/tests/colorlink_run.h"

#include <cstdio>

#include "synth/point_source_lists.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace merge_test {

using namespace skyweave::synth;

namespace {

std::string text_of(const char* fmt, double v) {
  char text[32];
  std::snprintf(text, sizeof text, fmt, v);
  return text;
}

}  // namespace

ColorlinkRun colorlink_run(const TempDir& dir, int objects, unsigned seed) {
  MergeFieldSpec spec;
  spec.seed = seed;
  spec.nbands = 3;
  spec.objects = objects;
  spec.width = spec.height = 1000.0;
  spec.detection = {0.9, 0.85, 0.8};
  spec.companion_fraction = 0.1;
  spec.unrelated = objects / 10;
  ColorlinkRun out;
  out.field = make_merge_field(spec);
  // The three arrays and field.bands share the index b: index 2, for example, is MELK channel 1 in
  // det5.tbl.
  const char* const instrument[3] = {"KORU", "KORU", "MELK"};
  const int channel[3] = {1, 2, 1};
  const char* const name[3] = {"det1.tbl", "det2.tbl", "det5.tbl"};
  for (int b = 0; b < 3; ++b) {
    OrlixListSpec list;
    list.instrument = instrument[b];
    list.channel = channel[b];
    list.optional = {{"SNR", 9, "real"}};
    for (const MergeSource& m : out.field.bands[static_cast<std::size_t>(b)]) {
      OrlixSource s(m.srcid, m.x, m.y);
      s.delta_x = m.sigma_x;
      s.delta_y = m.sigma_y;
      s.delta_xy = delta_xy_of(m.cov_xy);
      s.flux = 50.0 + m.srcid % 97;
      // Gives a repeatable SNR between 0.50 and 40.40: srcid 12 gives 444 % 400 = 44, hence 4.90.
      s.optional = {text_of("%.2f", 0.5 + (m.srcid * 37 % 400) / 10.0)};
      list.sources.push_back(s);
    }
    // Delta_X and Delta_Y in cells of 9 characters, so that the table can
    // carry them as optional columns too (texts of at most 15 characters).
    TarnTableSpec table = orlix_list_table(list);
    for (int c : {2, 4}) table.columns[static_cast<std::size_t>(c)].width = 9;
    // Row k must come from source k, since the narrowed cells are rewritten by position.
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
      const OrlixSource& s = list.sources[k];
      table.rows[k].cells[2] = text_of("%.5f", s.delta_x);
      table.rows[k].cells[4] = text_of("%.5f", s.delta_y);
    }
    write_tarn_table(dir, name[b], table);
    out.lists.push_back(name[b]);
  }
  // These names must match column names in the lists, SNR being the one added above.
  write_text_file(dir.file("nl"),
                  "&COLORLINKIN\n Input_Table_Column1 = 'SNR', Input_Table_Column2 = 'Delta_X',"
                  " Input_Table_Column3 = 'Delta_Y',\n&END\n");
  out.run = skyweave::testing::run_program(
      "colorlink",
      {"-i", name[0], name[1], name[2], "-n", "nl", "-o", "merged.tbl", "-q", "counts.txt", "-s",
       "stat.txt", "-d", "2", "-b", "run_"},
      dir.path());
  return out;
}

}  // namespace merge_test
