// seamlevel's products: the offset tables (one per cluster and, with
// several clusters, the combined one) and the corrected frames. Each goes
// out under a temporary name and appears under its own only when complete.
#pragma once

#include <string>
#include <vector>

#include "background/seamlevel/seamlevel.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

// cluster_table_name: TABLE_OUT with "_k" inserted before the last '.' of
// its file part, or appended when the file part has none; the folder part
// is kept as it is ("./offsets" -> "./offsets_1").
std::string cluster_table_name(const std::string& table, int cluster);

// corrected_frame_name: PREFIX + "_" + the frame's base name.
std::string corrected_frame_name(const std::string& prefix, const std::string& frame);

// An offset table being written.
class OffsetTable {
 public:
  // open: creates the table under its temporary; false (with "Error in
  // opening Output Table File %s\n" naming `shown` and 0x110011) on failure.
  bool open(const std::string& path, const std::string& shown, ModuleStatus* status);
  bool active() const { return out_.active(); }
  // The Diagonal_Weight line (weight not 0) and the two header lines.
  void write_header(double weight);
  // One data row.
  void write_row(int image_id, double offset, double error, int outlier);
  // commit: renames the complete table into place; false (0x110011) when
  // a write failed.
  bool commit(ModuleStatus* status);
  void discard() { out_.discard(); }

 private:
  skyweave::OutputStream out_;
};

// The corrected frames of one cluster: written one by one under their
// temporaries and renamed together once the whole cluster has succeeded.
using PendingFrames = std::vector<skyweave::OutputFile>;

// seamlvl_output: writes one corrected frame from current.input's header
// and `pixels` (NX x NY values) to current.output, as a two-axis image of
// the input's BITPIX, with the correction keywords of `params` and
// `cluster`. The file stays under its temporary in *pending (null: it is
// renamed into place at once). Returns false with status set.
bool seamlvl_output(int cluster, const SeamlvlCurrent& current, const SeamlvlParams& params,
                    ModuleStatus* status, const std::vector<double>& pixels,
                    PendingFrames* pending);

// commit_frames: renames every pending frame into place (0x1F001F when one
// fails; those not yet renamed are removed).
bool commit_frames(PendingFrames* pending, ModuleStatus* status);
