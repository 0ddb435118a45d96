/*
 * Keeps one process-wide map of open output streams, keyed by target name, and a batch of those
 * already committed. Beginning an output puts its stream into the map; finishing it commits the
 * stream into the batch and takes it out again, so whatever is left in the map counts as
 * unfinished when the run publishes or discards. The globals project and dump_option decide which
 * outputs are begun and must be set before that. Inputs have to be recorded before the first
 * output is begun, or a clash between them would go unnoticed.
 */
#include "merge/colorlink/colorlink_outputs.h"

#include <map>
#include <memory>

#include "merge/colorlink/colorlink_settings.h"
#include "support/output/output_batch.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

namespace {

// The run's outputs by target name, and the batch of those finished.
struct RunOutputs {
  std::map<std::string, std::unique_ptr<skyweave::OutputStream>> streams;
  skyweave::OutputBatch batch;
};

RunOutputs& run_outputs() {
  // Created on first use and kept until the process ends, so a second run in the same process
  // starts with whatever the first one left here.
  static RunOutputs outputs;
  return outputs;
}

bool begin_output(const std::string& name) {
  auto stream = std::make_unique<skyweave::OutputStream>();
  std::string reason;
  if (!stream->open(name, &reason)) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n", name.c_str());
    std::printf("%s\n", reason.c_str());
    return false;
  }
  // Only a stream that opened reaches the map; after a failure the outputs begun earlier are still
  // there and need a discard.
  run_outputs().streams[name] = std::move(stream);
  return true;
}

// The outputs begun but not finished are removed, their names free again.
void discard_unfinished(RunOutputs* run) {
  for (auto& [name, stream] : run->streams) {
    stream->discard();
    skyweave::forget_output_name(name);
  }
  run->streams.clear();
}

}  // namespace

void colorlink_record_inputs(const ColorlinkFiles& files) {
  for (const std::string& list : files.input) {
    if (!colorlink_name_given(list)) continue;
    skyweave::record_input_file(list);
    // A QUARN list's position file: its final "ps.mc" as "fpos".
    const std::size_t at = list.find("ps.mc");
    // Only a name that ends in "ps.mc" qualifies: "m7ps.mc" records "m7fpos", the name
    // construct_pos_fname builds. Other names are passed over silently here, and the reader
    // reports them.
    if (project == 2 && at != std::string::npos && at + 5 == list.size())
      skyweave::record_input_file(list.substr(0, at) + "fpos");
  }
  if (colorlink_name_given(files.bpru)) skyweave::record_input_file(files.bpru);
  if (colorlink_name_given(files.namelist)) skyweave::record_input_file(files.namelist);
}

std::string colorlink_dump_name(const std::string& base, int band) {
  return base + std::to_string(band + 1) + ".tbl";
}

bool colorlink_begin_outputs(const ColorlinkFiles& files) {
  if (!begin_output(files.output) || !begin_output(files.counts)) return false;
  if (project == 1 && !begin_output(files.stat)) return false;
  if (dump_option == 0) return true;
  // Every band is begun, since the lists have not been read and their bands are not known yet.
  for (int band = 0; band < kColorlinkMaxBands; ++band)
    if (!begin_output(colorlink_dump_name(files.dump_base, band))) return false;
  return true;
}

// The map entry keeps ownership of the stream, so the pointer must not be closed by the caller or
// used after colorlink_finish_output, which erases the entry.
std::FILE* colorlink_output_stream(const std::string& name) {
  const auto out = run_outputs().streams.find(name);
  return out == run_outputs().streams.end() ? nullptr : out->second->get();
}

bool colorlink_finish_output(const std::string& name) {
  RunOutputs& run = run_outputs();
  const auto out = run.streams.find(name);
  if (out == run.streams.end()) return false;
  std::string reason;
  const bool done = out->second->commit(&reason, &run.batch);
  if (!done) std::printf("%s\n", reason.c_str());
  // Erased whether or not the commit worked, so a second call for the same name finds nothing and
  // returns false without a message.
  run.streams.erase(out);
  return done;
}

bool colorlink_publish_outputs() {
  RunOutputs& run = run_outputs();
  // Unfinished streams go first, so only outputs committed by colorlink_finish_output are
  // published.
  discard_unfinished(&run);
  std::string reason;
  if (run.batch.publish(&reason)) return true;
  std::printf("%s\n", reason.c_str());
  return false;
}

void colorlink_discard_outputs() {
  RunOutputs& run = run_outputs();
  discard_unfinished(&run);
  run.batch.discard();
  skyweave::forget_output_files();
}
