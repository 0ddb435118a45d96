// The neighbour rule of the pixel-group tools: which positions around a
// group pixel the fill visits, by the words "sides_only" (the four side
// neighbours) and "sides_and_corners" (the 3 x 3 block, centre included,
// which is already labelled and so never taken again).
#pragma once

#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace frametools {

enum class NeighborType {
  kNone,             // no rule: a group is its seed alone
  kSidesOnly,        // "sides_only"
  kSidesAndCorners,  // "sides_and_corners"
};

inline constexpr const char* kSidesOnly = "sides_only";
inline constexpr const char* kSidesAndCorners = "sides_and_corners";

// Code of an unknown neighbour type (mask-overlay function, unknown value).
inline constexpr int kUnknownNeighborType = 0x270051;

struct Offset {
  int dx;
  int dy;
};

// The positions visited around a pixel, in visiting order: (-1,0), (+1,0),
// (0,-1), (0,+1) for the sides; for sides and corners dx from -1 to +1,
// and within each dy from -1 to +1.
struct NeighborOffsets {
  const Offset* begin;
  const Offset* end;
};
NeighborOffsets neighbor_offsets(NeighborType type);

// The rule a cell's word names; kNone for any other word.
NeighborType neighbor_type_of(const char* word);

// Reads the cell (namelist, then command line) for `owner`. An unknown
// word ends the run ("unknown neighbor type <word>", 0x270051); no word
// sets "sides_only", with a message shown under -v.
NeighborType parse_neighbor_type(pixcore::object* owner, pixcore::StringCell& cell);

}  // namespace frametools
