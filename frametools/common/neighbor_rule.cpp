/*
 * Maps the words of the neighbour rule to a type, and a type to a range over one of two constant
 * offset tables. parse_neighbor_type reads the cell, falls back to the sides when it holds no
 * word, and otherwise lets neighbor_type_of decide, reporting its kNone as an error.
 */
#include "frametools/common/neighbor_rule.h"

#include <cstring>
#include <iterator>

#include "pixcore/status.h"

namespace frametools {

namespace {

constexpr Offset kSides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Offset kSidesAndCorners9[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                        {0, 1},   {1, -1}, {1, 0},  {1, 1}};

}  // namespace

NeighborOffsets neighbor_offsets(NeighborType type) {
  switch (type) {
    case NeighborType::kSidesOnly:
      return {std::begin(kSides), std::end(kSides)};
    case NeighborType::kSidesAndCorners:
      return {std::begin(kSidesAndCorners9), std::end(kSidesAndCorners9)};
    default:
      // An empty range, so a loop from begin to end makes no step.
      return {nullptr, nullptr};
  }
}

NeighborType neighbor_type_of(const char* word) {
  if (std::strcmp(word, kSidesOnly) == 0) return NeighborType::kSidesOnly;
  if (std::strcmp(word, kSidesAndCorners) == 0) return NeighborType::kSidesAndCorners;
  return NeighborType::kNone;
}

NeighborType parse_neighbor_type(pixcore::object* owner, pixcore::StringCell& cell) {
  cell.Parse(owner);
  if (!cell.have_value) {
    pixcore::object::Stat.PrintMessage(owner, "neighbor type is not set, using the default  ",
                                       kSidesOnly);
    // The cell takes the default too, so its word agrees with the type returned.
    cell.set_value(kSidesOnly);
    return NeighborType::kSidesOnly;
  }
  const NeighborType type = neighbor_type_of(cell.value);
  if (type == NeighborType::kNone) {
    pixcore::object::Stat.PrintErrorMessage(owner, "unknown neighbor type ", cell.value,
                                            kUnknownNeighborType);
  }
  return type;
}

}  // namespace frametools
