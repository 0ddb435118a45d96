/*
 * Gives an object its file name cell and reads that cell, and holds the helpers that look up
 * command-line flags and expand variables in paths. Each object owns its cell, while Stat, Argc
 * and Argv are shared, so Parse has an effect only once NameList::SetUp has stored a command line.
 * A name found by Parse is also copied into the echo list in Stat.
 */
#include "pixcore/object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "support/runlog/expand_envvar.h"

namespace pixcore {

object::object() : filename(nullptr), essential(kRequired) {}

object::object(short level) : filename(nullptr), essential(level) {}

object::object(char const** descriptor, short level)
    : filename(new StringCell(descriptor)), essential(level) {}

object::object(char const* name, short level)
    : filename(new StringCell(name)), essential(level) {}

// The cell is cloned, not shared, because both destructors delete their own filename.
object::object(const object& other)
    : filename(other.filename ? new StringCell(*other.filename) : nullptr),
      essential(other.essential) {}

object& object::operator=(const object& other) {
  if (this != &other) {
    // The clone is made before the old cell is deleted, so an exception from new leaves this
    // object unchanged.
    StringCell* copy = other.filename ? new StringCell(*other.filename) : nullptr;
    delete filename;
    filename = copy;
    essential = other.essential;
  }
  return *this;
}

object::~object() { delete filename; }

void object::MakeEssential() { essential = kRequired; }

int object::ExpandEnvarVar(char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  const int result = expand_envvar_string(path);
  if (Stat.very_verbose) std::printf("expand enviroment var: %s\n", path);
  return result;
}

void object::Parse() {
  if (Argc <= 1 || filename == nullptr) return;
  filename->Parse(this);
  if (filename->have_value && filename->value[0] != '\0') {
    StringValue given;
    // The local copy keeps the argument of set_value apart from the storage of the cell being set.
    std::memcpy(given, filename->value, sizeof given);
    filename->set_value(given);
    // This must follow set_value, since the list copies the cell at the moment of Add. Cells
    // without a label are not echoed.
    if (essential != kRequiredSilent && filename->label[0] != '\0') {
      Stat.list.Add(filename, kTypeString);
    }
    return;
  }
  if (essential >= kRequired) {
    Stat.PrintErrorMessage(this, "missing input filename",
                           fn::OBJECT_PARSE | msg::INPUT_FILENAME_MISSING);
  } else {
    Stat.PrintMessage(this, "absent input filename");
  }
  // Also covers a cell that was given an empty string, so have_value later means a usable name.
  filename->have_value = 0;
}

void object::AddParameterToOutputList(OutputList* list) {
  if (list != nullptr && filename != nullptr) list->Add(filename, kTypeString);
}

void object::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void object::CheckCommandLineOption(int* flag, char* name) {
  parse_commandline(Argc, Argv, flag, name);
}

void parse_commandline(int argc, char** argv, int* flag, char const* name) {
  if (argv == nullptr || flag == nullptr || name == nullptr) return;
  for (int i = 1; i < argc; ++i) {
    // The whole word has to match, so "-vv" does not set the flag for "v".
    if (argv[i] != nullptr && argv[i][0] == '-' && std::strcmp(argv[i] + 1, name) == 0) *flag = 1;
  }
}

namespace {

// The components between backslashes, expanded. A component after the
// first that follows two or more backslashes keeps one in front of it.
std::vector<std::string> expanded_components(const std::string& path) {
  std::vector<std::string> components;
  size_t i = 0;
  while (i < path.size()) {
    size_t run = 0;
    while (i < path.size() && path[i] == '\\') ++run, ++i;
    if (i >= path.size()) break;
    size_t end = path.find('\\', i);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(i, end - i);
    // Together with the joining backslash this keeps a double separator: "a\\b" splits into "a"
    // and "\b" and is joined as "a\\b" again. Longer runs shrink to two.
    if (!components.empty() && run >= 2) component = "\\" + component;
    components.push_back(
        skyweave::runlog::expand_variables(component, skyweave::runlog::PieceRule::kWholePiece));
    i = end;
  }
  return components;
}

}  // namespace

int expand_envvar_string(char* path, size_t capacity) {
  if (path == nullptr || capacity == 0) return 0;
  // The read is bounded by the capacity, so a buffer without a terminator is not overrun.
  const std::string in(path, strnlen(path, capacity - 1));
  if (in.find_first_not_of('\\') == std::string::npos) return 0;  // empty, or separators only
  std::string out = in[0] == '\\' ? "\\" : "";
  const std::vector<std::string> components = expanded_components(in);
  for (size_t k = 0; k < components.size(); ++k) {
    if (k > 0) out += '\\';
    out += components[k];
  }
  if (in.back() == '\\') out += '\\';
  // The terminator needs a byte too: with capacity 1025 at most 1024 characters fit. The path is
  // written only after this test, so a failure leaves it whole.
  if (out.size() >= capacity) return 1;
  std::memcpy(path, out.c_str(), out.size() + 1);
  return 0;
}

}  // namespace pixcore
