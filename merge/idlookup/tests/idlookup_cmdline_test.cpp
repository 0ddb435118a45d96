// Command lines and file errors: the status, the first lines printed, and
// for every failure a folder left as it was (no GUI or table file, no
// temporary, the inputs byte-identical).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "merge/idlookup/tests/idlookup_fixture.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"

namespace idlookup_test {
namespace {

// The usage cases compare the whole output with this text, so a changed word or blank in the
// program's usage must be changed here too. The line end that idlookup_run writes before parsing
// is not part of it; the cases put that "\n" in front themselves.
const char* const kUsage =
    " IdLookup: Find Source Record  -  vsn 1.61 A70501\n"
    "\n"
    " usage:\n"
    " idlookup flistnam m|M|A|d srcid <-b band#> <-g guifile> <-t tblfile> <-w width>\n"
    "\n"
    " where flistnam is the name of the file containing the list\n"
    " of filenames for the source lists; this file must have the\n"
    " following format:\n"
    "      line 1:          NBands (e.g., 5)\n"
    "      line 2:          Name of merged-source file\n"
    "      line 3:          Name of detections file #1\n"
    "      line 4:          Name of detections file #2\n"
    "      line NBands+2:   Name of detections file #NBands\n"
    "      line NBands+3:   Name of dump file #1\n"
    "      line NBands+4:   Name of dump file #2\n"
    "      line 2*NBands+2: Name of dump file #NBands\n"
    "\n"
    " The dump files are optional and may be omitted.\n"
    "\n"
    " The second command-line parameter must be either \"m\", \"M\", \"A\",\n"
    " or \"d\" to indicate whether the merged-source file or a single-\n"
    " band detections file should be searched for \"srcid\"; \"m\"\n"
    " and \"M\" both indicate merged-source; the former uses different\n"
    " colors for different bands to aid readability on a monitor;\n"
    " the latter omits this for text-editing purposes; \"d\" indicates\n"
    " single-band detection; \"A\" indicates \"All\" and produces output\n"
    " suitable for Halcyon-specific graphical visualization. The \"-b\"\n"
    " command-line parameter is given only for single-band source\n"
    " IDs and specifies the band number. The optional \"-g\" parameter\n"
    " may be used to specify an output file containing the same data\n"
    " as the display output but without line wrapping; this is\n"
    " intended for the Colorlink GUI. The optional \"-t\" parameter\n"
    " may be used when the second parameter is \"d\" to specify an\n"
    " output table-file name containing position and flux information\n"
    " for all detections inside a window centered on the specified\n"
    " detection; when this is done, the \"-w\" parameter may be used\n"
    " to override the default window width of 10 (in GRF units).\n"
    "\n";

// One failing command line. A null change leaves the standard products as written; otherwise it
// alters them before the program runs.
struct Case {
  std::string what;
  std::vector<std::string> args;
  int status;
  std::string head;  // the whole output (32), or what it holds (64)
  std::function<void(const skyweave::synth::TempDir&)> change;
};

// Replaces the first place where from stands in list.txt. The text must be there: find would
// otherwise give npos and replace would throw, so a fixture whose wording has moved on stops the
// test instead of leaving the list unaltered.
void replace_list(const skyweave::synth::TempDir& dir, const std::string& from,
                  const std::string& to) {
  std::string list = skyweave::synth::read_text_file(dir.file("list.txt"));
  list.replace(list.find(from), from.size(), to);
  skyweave::synth::write_text_file(dir.file("list.txt"), list);
}

// The cases of status 32 fail on their arguments alone, with valid products in the folder; those
// of status 64 fail on a file or its contents. Some rest on the fixture's numbers: the merged rows
// are IDNum 1 to 7, so 77 is missing, while band 2 does have a srcid 12, so 012 fails only because
// identifiers are compared as text.
std::vector<Case> cases() {
  const std::string usage = kUsage;
  const std::vector<std::string> gui = {"-g", "gui.txt"};
  // Adds a GUI file to the command, so that the folder check also shows that a failed run leaves
  // no gui.txt. It matters most for the missing dump file, where the pass has already been through
  // its GUI and display steps when the dumps are reached.
  auto with_gui = [&](std::vector<std::string> a) {
    a.insert(a.end(), gui.begin(), gui.end());
    return a;
  };
  // In the last case the GUI file has the name of the merged table. idlookup_read_list records
  // that table as an input, and an output of the run may not replace an input, so the open is
  // refused and merged.tbl must stay as it was.
  return {
      {"two arguments", {"list.txt", "M"}, 32, "\n" + usage, nullptr},
      {"mode x", {"list.txt", "x", "7"}, 32,
       "\n ERROR: second parameter must be \"m\", \"M\", \"A\", or \"d\"\n\n" + usage, nullptr},
      {"d without -b", {"list.txt", "d", "5"}, 32,
       "\n ERROR: \"d\" was specified but no band number was given\n" + usage, nullptr},
      {"-t with m", {"list.txt", "m", "7", "-t", "t.tbl"}, 32,
       "\n ERROR: \"-t\" may be used only when the second command-line\n"
       "        parameter is \"d\"\n\n" + usage, nullptr},
      {"flag without value", {"list.txt", "M", "7", "-g"}, 32,
       "\n ERROR: command-line flag has no argument: -g\n" + usage, nullptr},
      {"non-numeric -w", {"list.txt", "d", "5", "-b", "1", "-w", "wide"}, 32,
       "\n ERROR: non-numeric width (\"-w\") specified: wide\n" + usage, nullptr},
      {"bad band", {"list.txt", "d", "5", "-b", "x1"}, 32,
       "\n ERROR: band number not interpretable: x1\n" + usage, nullptr},
      {"unknown flag", {"list.txt", "M", "7", "-q", "1"}, 32,
       "\n ERROR: illegal command-line parameter: -q\n" + usage, nullptr},
      {"missing list", with_gui({"none.txt", "M", "7"}), 64, "\n ERROR: File not found: none.txt\n",
       nullptr},
      {"NBands 8", with_gui({"list.txt", "M", "7"}), 64,
       "\n ERROR: NBands > MaxBand; NBands =  8; MaxBand =  7\n",
       [](const auto& d) { replace_list(d, "3   bands", "8   bands"); }},
      {"NBands 0", with_gui({"list.txt", "M", "7"}), 64, "\n ERROR: NBands < 1; NBands =  0\n",
       [](const auto& d) { replace_list(d, "3   bands", "0   bands"); }},
      {"missing merged table", with_gui({"list.txt", "M", "7"}), 64,
       "\n ERROR: File not found: gone.tbl\n",
       [](const auto& d) { replace_list(d, "merged.tbl", "gone.tbl"); }},
      {"missing dump file", with_gui({"list.txt", "d", "5", "-b", "1"}), 64,
       "\n ERROR: File not found: gone_5.tbl\n",
       [](const auto& d) { replace_list(d, "run_5.tbl", "gone_5.tbl"); }},
      {"identifier not there", with_gui({"list.txt", "M", "77"}), 64,
       "\n ERROR: EOF in source file before finding SrcID:77\n", nullptr},
      {"leading zero is text", with_gui({"list.txt", "M", "012", "-b", "2"}), 64,
       "\n ERROR: EOF in source file before finding SrcID:012\n", nullptr},
      {"table file without Global_Y", {"list.txt", "d", "5", "-b", "1", "-t", "t.tbl", "-g", "g.txt"},
       64, "\n ERROR: can't find Global_Y in header line:\n |   srcid| Global_X|",
       [](const auto& d) {
         // The new name is padded to the eight characters of Global_Y, so the bars stay above
         // their data and the missing name is the one thing wrong with the table.
         std::string det = skyweave::synth::read_text_file(d.file("det1.tbl"));
         det.replace(det.find("Global_Y"), 8, "Glob_Y  ");
         skyweave::synth::write_text_file(d.file("det1.tbl"), det);
       }},
      {"GUI file names the merged table", {"list.txt", "M", "7", "-g", "merged.tbl"}, 64,
       "\n ERROR: cannot write output file: merged.tbl\n", nullptr},
  };
}

// Each case gets a new folder, so files altered or left by one case can't reach the next.
TEST(IdlookupCommandLine, StatusAndFirstLines) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    skyweave::synth::TempDir dir;
    write_products(dir, standard_products());
    // The change comes before the snapshot. In the other order the test's own edit of list.txt or
    // det1.tbl would count as damage done by the program.
    if (c.change) c.change(dir);
    const auto before = skyweave::testing::folder_files(dir.path());
    const auto r = run_idlookup(dir, c.args);
    EXPECT_EQ(r.exit_status, c.status) << r.output;
    // Usage errors print nothing else, so the output must match in full. A file error can come
    // after rows have been displayed or be followed by more text, so there the message need only
    // occur somewhere.
    if (c.status == 32) {
      EXPECT_EQ(r.output, c.head);
    } else {
      EXPECT_NE(r.output.find(c.head), std::string::npos) << r.output;
    }
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

TEST(IdlookupCommandLine, FlagsByTheirFirstTwoCharacters) {
  skyweave::synth::TempDir dir;
  write_products(dir, standard_products());
  // -band has to act as -b. Srcid 7 is a detection of band 5 alone, at x = 49.9, so finding it
  // shows that the 5 was taken as the band.
  const auto r = run_idlookup(dir, {"list.txt", "d", "7", "-band", "5"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // Nine blanks come before the 7: one from the display, one that opens the table row, and seven
  // that fill the eight-character srcid field.
  EXPECT_NE(r.output.find("\n         7    49.900"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace idlookup_test
