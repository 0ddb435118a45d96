/*
 * Runs one Python script over all the tables and compares its printed reading of each with the
 * cells that read_tarn_cells finds. The output is cut into one block per table, and blocks are
 * matched to paths by position. Within a block the first line holds the column names, the second
 * their kinds and the rest the rows, with fields separated by tabs. Differences are gathered over
 * all tables before the verdict, so one bad table does not hide another.
 */
#include "tests/support/tables/astropy_table.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/support/python_check.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace skyweave::testing {

namespace {

std::string script() { return source_dir() + "/tests/support/tables/astropy_table.py"; }

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  // getline gives no field after a final tab, so an empty last cell is added by hand: "a\tb\t"
  // gives "a", "b" and "".
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// What astropy printed for one table: its lines after the "==" or "!!" line.
struct AstropyTable {
  bool read = false;
  std::vector<std::string> lines;
};

std::vector<AstropyTable> split_by_table(const std::string& output) {
  std::vector<AstropyTable> tables;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 matches only at the start of the line, so a marker further along does
    // not begin a new table.
    if (line.rfind("== ", 0) == 0 || line.rfind("!! ", 0) == 0) {
      tables.push_back({line[0] == '=', {}});
    } else if (!tables.empty()) {
      tables.back().lines.push_back(line);
    }
  }
  return tables;
}

// The kind astropy gives a column of our type text ('?' for none).
char kind_of_type(const std::string& type) {
  // The type text may have leading blanks, so its first other character decides; a blank or empty
  // type ends up as '?'.
  const auto at = type.find_first_not_of(' ');
  switch (at == std::string::npos ? '\0' : type[at]) {
    case 'i':
      return 'i';
    case 'r':
    case 'f':
    case 'd':
      return 'f';
    case 'c':
      return 'U';
    default:
      return '?';
  }
}

bool same_number(const std::string& ours, const std::string& theirs) {
  // strtod turns an empty text into 0 with its end pointer at the terminator, so the check below
  // would take it for a number.
  if (ours.empty() || theirs.empty()) return false;
  char* end_a = nullptr;
  char* end_b = nullptr;
  const double a = std::strtod(ours.c_str(), &end_a);
  const double b = std::strtod(theirs.c_str(), &end_b);
  if (*end_a != '\0' || *end_b != '\0') return false;
  // Equality is tested first for infinities, whose difference is NaN and would fail the tolerance.
  // The tolerance is relative: near 1000 a difference of 1e-9 passes.
  return a == b || std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
}

bool same_cell(char kind, const std::string& ours, const std::string& theirs) {
  if (kind == 'U') return ours == theirs;
  if (ours.empty()) return theirs == "--";  // a null cell: masked
  return same_number(ours, theirs);
}

// Empty when astropy's reading of one table is ours; else what differs.
std::string difference(const std::string& path, const AstropyTable& theirs) {
  if (!theirs.read) return "refused: " + (theirs.lines.empty() ? "" : theirs.lines[0]);
  // Both heading lines must be there before they are indexed, and the row count below subtracts 2
  // from an unsigned size.
  if (theirs.lines.size() < 2) return "no columns";
  TarnCells ours;
  try {
    ours = read_tarn_cells(path);
  } catch (const std::runtime_error& e) {
    return std::string("our reader: ") + e.what();
  }
  const std::vector<std::string> names = fields_of(theirs.lines[0]);
  const std::vector<std::string> kinds = fields_of(theirs.lines[1]);
  if (names != ours.names || kinds.size() != names.size()) return "other column names";
  for (std::size_t c = 0; c < names.size(); ++c) {
    const char kind = kind_of_type(ours.types[c]);
    // A type that gives '?' is not checked for its kind; its cells are still compared, by the kind
    // astropy reports.
    if (kind != '?' && kind != kinds[c][0]) {
      return "column " + names[c] + " of kind " + kinds[c] + " for type " + ours.types[c];
    }
  }
  const std::size_t rows = theirs.lines.size() - 2;
  if (rows != ours.rows.size()) {
    return std::to_string(rows) + " rows, ours " + std::to_string(ours.rows.size());
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<std::string> cells = fields_of(theirs.lines[r + 2]);
    // The field count is checked first because cells[c] is indexed for every column below.
    if (cells.size() != names.size())
      return "row " + std::to_string(r + 1) + " is " + theirs.lines[r + 2];
    for (std::size_t c = 0; c < names.size(); ++c) {
      if (!same_cell(kinds[c][0], ours.rows[r][c], cells[c])) {
        return "row " + std::to_string(r + 1) + " column " + names[c] + " is " + cells[c] +
               ", ours " + ours.rows[r][c];
      }
    }
  }
  return "";
}

}  // namespace

// Runs the script without any table, so only its exit status matters.
bool astropy_available() { return run_python(script(), {}).exit_status != kPythonModuleMissing; }

::testing::AssertionResult astropy_reads_as_we_do(const std::vector<std::string>& paths) {
  const ProgramResult py = run_python(script(), paths);
  const std::vector<AstropyTable> tables = split_by_table(py.output);
  // The counts must agree before tables[k] can be paired with paths[k].
  if (py.exit_status != 0 || tables.size() != paths.size()) {
    return ::testing::AssertionFailure() << "astropy ended with " << py.exit_status << ":\n"
                                         << py.output;
  }
  std::string failures;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const std::string why = difference(paths[k], tables[k]);
    if (!why.empty()) failures += "\n" + paths[k] + ": " + why;
  }
  if (failures.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "astropy does not read as we do:" << failures;
}

}  // namespace skyweave::testing
