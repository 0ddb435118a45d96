// What the fuzz targets of class-library readers share: the two hooks every
// class-library tool defines (a target is a tool of none) and the tool
// status set up once, its code cleared before each input.
#pragma once

namespace skyweave::fuzz {

// Sets the status record's program keywords on first use and clears the
// code a previous input left.
void start_classlib_input();

}  // namespace skyweave::fuzz
