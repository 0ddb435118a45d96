// Files of the run: opening inputs, whole lines, outputs in the run's
// batch, and the list file read at the start of every pass.
#include <cstdio>
#include <string>

#include "merge/idlookup/idlookup.h"
#include "support/output/output_file.h"

namespace {

[[noreturn]] void fail(IdlookupRun* run, const char* message) {
  run->terminal->text(message).end_line();
  throw IdlookupExit{kIdlookupFileStatus};
}

// NBands from the first 25 characters: an integer ended by a blank, a
// comma, a slash or the end, as a free-format read takes it.
bool read_nbands(const std::string& line, long long* n) {
  const std::string head = line.substr(0, merge::kIdWidth);
  const std::size_t first = head.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::size_t end = head.find_first_of(" ,/", first);
  return merge::read_int(head.substr(first, end == std::string::npos ? end : end - first), n);
}

void read_nbands_line(IdlookupRun* run, merge::LineFile* in) {
  std::string line;
  if (!in->line(&line)) fail(run, "ERROR: EOF in list file before NBands found");
  long long n = 0;
  if (!read_nbands(line, &n)) {
    run->terminal->text("ERROR reading NBands in list file: ").text(line.substr(0, 25)).end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  if (n > merge::kMaxBands) {
    run->terminal->text("ERROR: NBands > MaxBand; NBands = ").number(n);
    run->terminal->text("; MaxBand = ").number(merge::kMaxBands).end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  // With no band every band loop would be empty.
  if (n < 1) {
    run->terminal->text("ERROR: NBands < 1; NBands = ").number(n).end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  run->bands.nbands = static_cast<int>(n);
}

// A file name of the list: its line, trailing blanks ignored.
bool read_name(merge::LineFile* in, std::string* name) {
  std::string line;
  if (!in->line(&line)) return false;
  *name = std::string(merge::trimmed(line));
  return true;
}

// NBands names; false when the list ends first.
bool read_names(merge::LineFile* in, int n, std::vector<std::string>* names) {
  names->clear();
  std::string name;
  for (int k = 0; k < n; ++k) {
    if (!read_name(in, &name)) return false;
    names->push_back(name);
    // Recorded now, so no output of the run can replace one.
    skyweave::record_input_file(name);
  }
  return true;
}

// getbnds: the band numbers from the merged-source table's first bar line.
void getbnds(IdlookupRun* run, const std::string& name) {
  auto in = idlookup_open(run, name);
  std::string line;
  bool found = false;
  while (!found && in->line(&line)) found = !line.empty() && line[0] == '|';
  if (!found) {
    run->terminal->text("ERROR: never found table header in file ").text(name).end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  if (!merge::getidb(line, run->bands.nbands, run->bands.band, run->terminal)) {
    throw IdlookupExit{kIdlookupFileStatus};
  }
  run->bands.filled = true;
}

void detection_names(IdlookupRun* run, merge::LineFile* in, IdlookupPass* pass) {
  IdlookupBands& b = run->bands;
  if (!read_names(in, b.nbands, &b.detection_files)) {
    fail(run, "ERROR: EOF in list file before source filename found");
  }
  pass->source_file.clear();
  for (int k = 1; k <= b.nbands; ++k)
    if (b.band[k] == pass->band) pass->source_file = b.detection_files[k - 1];
  if (!read_names(in, b.nbands, &b.dump_files)) b.dump_files.clear();
}

}  // namespace

void idlookup_header_eof(IdlookupRun* run, const std::string& name) {
  run->terminal->text("ERROR: EOF in source file while reading header").end_line();
  run->terminal->text("File: ").text(name).end_line();
  throw IdlookupExit{kIdlookupFileStatus};
}

void idlookup_not_found(IdlookupRun* run, const std::string& name) {
  run->terminal->text("ERROR: File not found: ").text(name).end_line();
  throw IdlookupExit{kIdlookupFileStatus};
}

std::unique_ptr<merge::LineFile> idlookup_open(IdlookupRun* run, const std::string& name) {
  auto in = merge::LineFile::open(name);
  if (!in) idlookup_not_found(run, name);
  skyweave::record_input_file(name);
  return in;
}

std::unique_ptr<skyweave::OutputStream> idlookup_output(IdlookupRun* run,
                                                        const std::string& name) {
  auto out = std::make_unique<skyweave::OutputStream>();
  if (!out->open(name)) {
    run->terminal->text("ERROR: cannot write output file: ").text(name).end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  return out;
}

void idlookup_read_list(IdlookupRun* run, IdlookupPass* pass) {
  auto in = idlookup_open(run, run->settings.list_file);
  read_nbands_line(run, in.get());
  IdlookupBands& b = run->bands;
  if (!read_name(in.get(), &b.merged_file)) {
    fail(run, "ERROR: EOF in list file before source filename found");
  }
  skyweave::record_input_file(b.merged_file);
  b.dump_files.clear();
  if (pass->detection) {
    if (!b.filled) getbnds(run, b.merged_file);
    detection_names(run, in.get(), pass);
    return;
  }
  pass->source_file = b.merged_file;
  if (!b.filled) getbnds(run, b.merged_file);
  if (run->settings.has_band && read_names(in.get(), b.nbands, &b.detection_files) &&
      !read_names(in.get(), b.nbands, &b.dump_files)) {
    b.dump_files.clear();
  }
}
