// hitcount's pixel group: the shared fill with the mask-bit join tests,
// and the group's record into the hit lists and histograms.
#include <cmath>

#include "frametools/hitcount/hitcount.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/status.h"

namespace hitcount {

int node::count = 0;

namespace {

float stored_flux(float flux) { return std::isnan(flux) ? 0.0f : flux; }

}  // namespace

node::node(char const** neighbor_descriptor) : neighbor_type(neighbor_descriptor) {
  ++count;
}

void node::Parse() { rule_ = frametools::parse_neighbor_type(this, neighbor_type); }

void node::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&neighbor_type, pixcore::kTypeString);
}

void node::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void node::AddPoint(int x, int y) { points_.Add(x, y, 0, 0.0f); }

void node::AddPoint(int x, int y, int id, float flux) {
  points_.Add(x, y, id, stored_flux(flux));
}

template <class Joins>
void node::Fill(pixcore::Image* image, frametools::LabelMap& labels, int x, int y, Joins joins) {
  const float* values = image != nullptr ? image->fdata : nullptr;
  frametools::fill_group(points_, labels, rule_, x, y, static_cast<uint32_t>(count), joins,
                         [values](int k) { return values != nullptr ? stored_flux(values[k]) : 0.0f; });
}

// The join tests widen mask value and pattern as signed 16-bit values, so
// bit 15 of the pattern takes part.
void node::BuildNode(pixcore::Image& mask, frametools::LabelMap& labels, int x, int y,
                     short pattern) {
  const short* m = mask.sdata;
  Fill(nullptr, labels, x, y, [m, pattern](int k) { return (m[k] & pattern) != 0; });
}

void node::BuildNode(pixcore::Image& mask, pixcore::Image& image, frametools::LabelMap& labels,
                     int x, int y, short pattern) {
  const short* m = mask.sdata;
  Fill(&image, labels, x, y, [m, pattern](int k) { return (m[k] & pattern) != 0; });
}

void node::BuildANDNode(pixcore::Image& mask, frametools::LabelMap& labels, int x, int y,
                        short pattern) {
  const short* m = mask.sdata;
  Fill(nullptr, labels, x, y, [m, pattern](int k) { return (m[k] & pattern) == pattern; });
}

void node::BuildANDNode(pixcore::Image& mask, pixcore::Image& image, frametools::LabelMap& labels,
                        int x, int y, short pattern) {
  const short* m = mask.sdata;
  Fill(&image, labels, x, y, [m, pattern](int k) { return (m[k] & pattern) == pattern; });
}

void node::RecordStat(simple_node& stats, int list, double weight) {
  stats.AddPoint(list, GetNumCurrentPoints(), weight);
}

void node::BuildHistorgram(histogram& hits, histogram& pixels, simple_node& stats, int list,
                           double weight) {
  // The energy is summed in double: a float sum over a large group loses
  // the small pixels.
  double energy = 0.0;
  ResetPoint();
  while (PushPoint() == 0) {
    float flux = 0.0f;
    GetCurrentFlux(&flux);
    pixels.AddPoint(flux, list);
    energy += flux;
  }
  hits.AddPoint(energy, list);
  stats.AddPoint(list, energy, GetNumCurrentPoints(), weight);
}

}  // namespace hitcount
