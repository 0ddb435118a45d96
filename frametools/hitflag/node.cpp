// hitflag's group: its two parameters and the fill of the pixels the
// mask's bit pattern rejects, each recorded with its mask value.
#include "frametools/hitflag/hitflag.h"
#include "pixcore/masks.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace hitflag {

int node::count = 0;

node::node(char const** min_area_descriptor, char const** neighbor_descriptor)
    : min_area(min_area_descriptor), neighbor_type(neighbor_descriptor) {
  ++count;
}

node::node() : min_area(static_cast<char const**>(nullptr)), neighbor_type(static_cast<char const**>(nullptr)) {}

void node::Parse() {
  min_area.Parse(this);
  if (!min_area.have_value) {
    Stat.PrintMessage(this, "min_area is not set, using the default ", 5);
    min_area.set_value(5);
  }
  rule_ = frametools::parse_neighbor_type(this, neighbor_type);
}

void node::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&neighbor_type, pixcore::kTypeString);
  list->Add(&min_area, pixcore::kTypeInt);
}

void node::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void node::ComputeCentroid() {
  double sum = 0.0, sx = 0.0, sy = 0.0;
  max_flux = 0.0f;
  bool first = true;
  for (const frametools::GroupPoint& p : points_.points()) {
    sum += p.flux;
    sx += p.flux * (p.x + 0.5);
    sy += p.flux * (p.y + 0.5);
    if (first || p.flux > max_flux) max_flux = p.flux;
    first = false;
  }
  centroid_x = static_cast<float>(sx / sum);
  centroid_y = static_cast<float>(sy / sum);
}

void node::Reset() {
  points_.Reset();
  ++count;
}

// The join test is the mask's rejection test: the pixel shares a bit with
// the pattern, so InputMask::Accepted is false.
void node::BuildNode(pixcore::InputMask& mask, frametools::LabelMap& labels, int x, int y) {
  const short* m = mask.sdata;
  frametools::fill_group(
      points_, labels, rule_, x, y, static_cast<uint32_t>(count),
      [&mask](int k) { return !mask.Accepted(k); }, [m](int k) { return static_cast<float>(m[k]); });
}

}  // namespace hitflag
