#include "support/module/module_lists.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "support/output/output_file.h"

bool module_is_fits_name(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && std::strcmp(dot + 1, "fits") == 0;
}

namespace {

void add_line(const ModuleSpec& spec, std::string line, bool had_newline,
              std::vector<std::string>* names) {
  if (spec.list_line_end == ListLineEnd::kDropLastChar && !had_newline && !line.empty()) {
    line.pop_back();
  }
  if (line.empty()) {
    names->push_back(line);
    return;
  }
  for (std::size_t at = 0; at < line.size(); at += kModuleNameMax) {
    names->push_back(line.substr(at, kModuleNameMax));
  }
}

}  // namespace

std::vector<std::string> module_names_from_text(const ModuleSpec& spec, const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      add_line(spec, text.substr(start), false, &names);
      break;
    }
    add_line(spec, text.substr(start, end - start), true, &names);
    start = end + 1;
  }
  return names;
}

std::size_t module_first_long_line(const std::string& text) {
  std::size_t line = 1, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > kModuleNameMax) return line;
    start = end + 1;
    ++line;
  }
  return 0;
}

namespace {

bool is_regular(const struct stat& st) { return S_ISREG(st.st_mode); }

// Reads the whole of an open list file. Result: false when it is no
// regular file or a read fails.
bool read_list_text(std::FILE* f, std::string* text) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !is_regular(st)) return false;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, got);
  return std::ferror(f) == 0;
}

bool unreadable(const ModuleSpec& spec, const char* path, ModuleStatus* status) {
  std::printf(" get_list : cannot read file: %s\n", path);
  status->code = module_code(spec.list_function, kMsgCouldNotRead);
  return false;
}

// The list is an input of the run, and so is every file it names unless
// the names are the run's own outputs: no output of the run may replace an
// input.
void record_list_inputs(const char* path, ListNames role, const std::vector<std::string>& names) {
  skyweave::record_input_file(path);
  if (role == ListNames::kOutputs) return;
  for (const std::string& name : names) {
    if (!name.empty()) skyweave::record_input_file(name);
  }
}

}  // namespace

bool module_read_list(const ModuleSpec& spec, const char* path, ListNames role,
                      std::vector<std::string>* names, ModuleStatus* status) {
  // A folder, pipe or device is no list. It is refused before it is opened,
  // since opening a pipe waits for a writer.
  struct stat st {};
  if (stat(path, &st) == 0 && !is_regular(st)) return unreadable(spec, path, status);
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    std::printf(" get_list : cannot open file: %s\n", path);
    status->code = module_code(spec.list_function, kMsgFopenFailed);
    return false;
  }
  try {
    std::string text;
    const bool read = read_list_text(f, &text);
    std::fclose(f);
    f = nullptr;
    if (!read) return unreadable(spec, path, status);
    const std::size_t long_line = module_first_long_line(text);
    if (spec.long_list_line == LongListLine::kRefuse && long_line != 0) {
      std::printf("get_flist: line %d of list %s is longer than %d characters\n",
                  static_cast<int>(long_line), path, static_cast<int>(kModuleNameMax));
      status->code = module_code(spec.list_function, kMsgCouldNotRead);
      return false;
    }
    *names = module_names_from_text(spec, text);
    record_list_inputs(path, role, *names);
    // Two lines naming one output would let the later frame overwrite the
    // earlier: refused before anything is written.
    std::string repeated;
    if (role == ListNames::kOutputs && !skyweave::distinct_output_names(*names, &repeated)) {
      std::printf("get_flist: %s\n", repeated.c_str());
      status->code = module_code(spec.list_function, kMsgFopenFailed);
      return false;
    }
  } catch (const std::bad_alloc&) {
    if (f != nullptr) std::fclose(f);
    std::printf("get_flist: Error: memory allocation error\n");
    status->code = module_code(spec.list_function, kMsgMallocFailed);
    return false;
  }
  return true;
}

bool module_check_list_count(const ModuleSpec& spec, std::size_t count, int expected,
                             ModuleStatus* status) {
  if (static_cast<long>(count) == static_cast<long>(expected)) return true;
  status->code = module_code(spec.list_function, spec.count_mismatch_message);
  return false;
}
