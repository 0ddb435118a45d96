// The text outputs of a co-addition run (tile table, tile map, tile lists):
// each reserved beside its name before the tile loop, its text gathered in
// memory, and written and renamed into place at the end, so that a failed
// run leaves none of them half-written.
#pragma once

#include <string>

#include "support/output/output_stream.h"

struct RunTextOutput {
  const char* what = "";  // the output's name in the messages
  std::string text;       // gathered by the tile loop
  skyweave::OutputStream stream;
};

// Opens the temporary beside `path`. False after "Error in opening Output %s
// File %s" (and the writer's reason): the caller stores its FOPEN code.
bool run_text_reserve(RunTextOutput* t, const std::string& path, const char* what);

// Writes the text and renames it into place. False after "Error in writing
// Output %s File %s": the caller stores its WRITE_DATA code.
bool run_text_publish(RunTextOutput* t);
