#include "tests/support/tables/astropy_table.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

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
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// The kind astropy gives a column of our type text ('?' for none).
char kind_of_type(const std::string& type) {
  const auto at = type.find_first_not_of(' ');
  switch (at == std::string::npos ? '\0' : type[at]) {
    case 'i': return 'i';
    case 'r': case 'f': case 'd': return 'f';
    case 'c': return 'U';
    default: return '?';
  }
}

bool same_number(const std::string& ours, const std::string& theirs) {
  char* end_a = nullptr;
  char* end_b = nullptr;
  const double a = std::strtod(ours.c_str(), &end_a);
  const double b = std::strtod(theirs.c_str(), &end_b);
  if (*end_a != '\0' || *end_b != '\0' || ours.empty() || theirs.empty()) return false;
  return a == b || std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
}

}  // namespace

bool astropy_available() {
  return run_python(script(), {"/dev/null"}).exit_status != kPythonModuleMissing;
}

::testing::AssertionResult astropy_reads_as_we_do(const std::string& path) {
  const ProgramResult py = run_python(script(), {path});
  if (py.exit_status != 0) return ::testing::AssertionFailure() << py.output;
  std::istringstream out(py.output);
  std::string line;
  std::getline(out, line);
  const std::vector<std::string> names = fields_of(line);
  std::getline(out, line);
  const std::vector<std::string> kinds = fields_of(line);
  TarnCells ours;
  try {
    ours = read_tarn_cells(path);
  } catch (const std::runtime_error& e) {
    return ::testing::AssertionFailure() << "our reader: " << e.what();
  }
  if (names != ours.names) return ::testing::AssertionFailure() << path << ": other column names";
  std::size_t r = 0;
  for (; std::getline(out, line); ++r) {
    const std::vector<std::string> cells = fields_of(line);
    if (r >= ours.rows.size() || cells.size() != names.size()) {
      return ::testing::AssertionFailure() << path << ": row " << r + 1 << " is " << line;
    }
    for (std::size_t c = 0; c < names.size(); ++c) {
      const char kind = kind_of_type(ours.types[c]);
      if (kind != '?' && kind != kinds[c][0]) {
        return ::testing::AssertionFailure() << path << ": column " << names[c] << " of kind "
                                             << kinds[c] << " for type " << ours.types[c];
      }
      const std::string& mine = ours.rows[r][c];
      const bool same = kinds[c] == "U" ? mine == cells[c]
                        : mine.empty()  ? cells[c] == "--"
                                        : same_number(mine, cells[c]);
      if (!same) {
        return ::testing::AssertionFailure() << path << ": row " << r + 1 << " column " << names[c]
                                             << " is " << cells[c] << ", ours " << mine;
      }
    }
  }
  if (r != ours.rows.size()) {
    return ::testing::AssertionFailure() << path << ": " << r << " rows, ours " << ours.rows.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace skyweave::testing
