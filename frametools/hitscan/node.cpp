// hitscan's group: its twelve parameters, the threshold fill on the shared
// fill, and the echo of parameters and result counters.
#include <cmath>
#include <cstring>

#include "frametools/hitscan/hitscan.h"
#include "pixcore/output_list.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/status.h"

namespace hitscan {

// The constructor raises this to 1 before a group can be built, so the first group's label is 1,
// not 0.
int node::count = 0;

namespace {

// Reads a number cell; an unset one takes its default, with a message
// under -v.
template <class T>
void parse_or_default(pixcore::object* owner, pixcore::ListElement<T>& cell, const char* message,
                      T default_value) {
  cell.Parse(owner);
  if (cell.have_value) return;
  // Chosen at compile time, so an int default is printed as an int and a floating one as a double.
  if constexpr (std::is_same_v<T, int>) {
    pixcore::object::Stat.PrintMessage(owner, message, default_value);
  } else {
    pixcore::object::Stat.PrintMessage(owner, message, static_cast<double>(default_value));
  }
  // Stored in the cell itself, so the tests and the echo read the default just as they would a
  // given value.
  cell.set_value(default_value);
}

// A result counter as an echoed int cell {label, no option, keyword}.
void add_counter(const char* label, const char* keyword, int value) {
  // Descriptor and cell are locals that end with this call, unlike the member cells echoed beside
  // them; their addresses mean nothing afterwards.
  char const* descriptor[] = {label, "", keyword};
  pixcore::ListElement<int> cell(descriptor);
  cell.set_value(value);
  pixcore::object::Stat.list.Add(&cell, pixcore::kTypeInt);
}

}  // namespace

// All twelve arguments have the same type, so the compiler cannot notice two that are swapped;
// callers must keep to the order of the cells.
node::node(char const** max_area_d, char const** segmentation_d, char const** radhit_d,
           char const** input_type_d, char const** neighbor_type_d, char const** min_area_d,
           char const** streakness_d, char const** thickness_d, char const** rectangle_d,
           char const** small_d, char const** streak1_d, char const** streak2_d)
    : max_area(max_area_d),
      segmentation_threshold(segmentation_d),
      radhit_threshold(radhit_d),
      input_type(input_type_d),
      neighbor_type(neighbor_type_d),
      streak_min_area(min_area_d),
      streakness(streakness_d),
      streak_thickness(thickness_d),
      streak_rectangle(rectangle_d),
      detect_small_cell(small_d),
      detect_streak1_cell(streak1_d),
      detect_streak2_cell(streak2_d) {
  ++count;
}

// The order matters: a check may read a cell filled earlier, and a rejected value returns at once,
// leaving the later cells unread and the detect_ fields at their initial 1, 0, 0.
void node::Parse() {
  parse_or_default(this, max_area, "max_area is not set, using the default ", 3);
  parse_or_default(this, streak_min_area, "min_area is not set, using the default ", 5);
  // Parsed ahead of the default so that the range check sees only a given value. IsALine uses the
  // exponent 2 + streakness / 2, so the range 0 to 2 gives powers 2 to 3. At the default 1.0, 16
  // pixels have the bound 16^2.5 / 12 = 85.3: a straight row (moment 340) passes, a 4x4 block (40)
  // does not.
  streakness.Parse(this);
  if (streakness.have_value && (streakness.value > 2.0 || streakness.value < 0.0)) {
    Stat.PrintErrorMessage(this, "Streakness in out of range ", code::kOutOfRange);
    return;
  }
  parse_or_default(this, streakness, "streak power is not set, using the default ", 1.0);
  parse_or_default(this, streak_thickness, "streak thickness is not set, using the default ", 1.5);
  // Divides the area term that caps the thickness in IsAStreak. With the defaults, 20 pixels give
  // a cap of sqrt(16 / 4) = 2, so 1.5 stands and the bound is 29 free sides: a single row has 42,
  // a 4x5 block 18.
  parse_or_default(this, streak_rectangle, "streak rectangularness is not set, using the default ",
                   4.0);
  // Must be settled before the radhit check below, which compares against its value; equal
  // thresholds are accepted.
  parse_or_default(this, segmentation_threshold,
                   "segmentation threshold is not set, using the default ", 3.0);
  radhit_threshold.Parse(this);
  if (radhit_threshold.have_value && radhit_threshold.value < segmentation_threshold.value) {
    Stat.PrintErrorMessage(this, "radhit threshold can not be lower then segmentation threshold",
                           code::kOutOfRange);
    return;
  }
  parse_or_default(this, radhit_threshold, "radhit threshold is not set, using the default ", 6.0);
  rule_ = frametools::parse_neighbor_type(this, neighbor_type);
  input_type.Parse(this);
  if (!input_type.have_value) {
    Stat.PrintMessage(this, "input type is not set, using the default  ", kImageInput);
    input_type.set_value(kImageInput);
  } else if (std::strcmp(input_type.value, kImageInput) != 0 &&
             std::strcmp(input_type.value, kSnrInput) != 0) {
    Stat.PrintErrorMessage(this, "unknown input type ", input_type.value, code::kUnknownValue);
    return;
  }
  parse_or_default(this, detect_small_cell, "detect_small_radhits is not set, using the default ", 1);
  parse_or_default(this, detect_streak1_cell, "detect_streak_1 is not set, using the default ", 0);
  parse_or_default(this, detect_streak2_cell, "detect_streak_2 is not set, using the default ", 0);
  // Plain copies for WriteRHMask and the echo, where any nonzero value means on.
  detect_small = detect_small_cell.value;
  detect_streak1 = detect_streak1_cell.value;
  detect_streak2 = detect_streak2_cell.value;
}

void node::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&segmentation_threshold, pixcore::kTypeDouble);
  list->Add(&radhit_threshold, pixcore::kTypeDouble);
  list->Add(&neighbor_type, pixcore::kTypeString);
  list->Add(&input_type, pixcore::kTypeString);
  list->Add(&max_area, pixcore::kTypeInt);
  list->Add(&streak_min_area, pixcore::kTypeInt);
  list->Add(&streakness, pixcore::kTypeDouble);
  list->Add(&streak_thickness, pixcore::kTypeDouble);
  list->Add(&streak_rectangle, pixcore::kTypeDouble);
  list->Add(&detect_small_cell, pixcore::kTypeInt);
  list->Add(&detect_streak1_cell, pixcore::kTypeInt);
  list->Add(&detect_streak2_cell, pixcore::kTypeInt);
}

// Counter values are read at the moment of the call, so this belongs after the last WriteRHMask;
// an earlier call would echo unfinished totals.
void node::AddParameterToOutputList() {
  pixcore::OutputList& list = Stat.list;
  list.Add(&segmentation_threshold, pixcore::kTypeDouble);
  list.Add(&radhit_threshold, pixcore::kTypeDouble);
  list.Add(&neighbor_type, pixcore::kTypeString);
  list.Add(&input_type, pixcore::kTypeString);
  list.Add(&max_area, pixcore::kTypeInt);
  list.Add(&streak_min_area, pixcore::kTypeInt);
  list.Add(&detect_small_cell, pixcore::kTypeInt);
  list.Add(&detect_streak1_cell, pixcore::kTypeInt);
  list.Add(&detect_streak2_cell, pixcore::kTypeInt);
  list.Add(&streakness, pixcore::kTypeDouble);
  list.Add(&streak_thickness, pixcore::kTypeDouble);
  list.Add(&streak_rectangle, pixcore::kTypeDouble);
  // Counters are echoed by switch, not by value: an enabled test that found nothing still reports
  // 0. A group that passes several tests is counted under each, so the totals can overlap.
  if (detect_small != 0) {
    add_counter("Number of RadHit Pixels", "VQXNRNPI", n_radhit_pixels);
    add_counter("Number of RadHits", "VQXNUMRH", n_radhits);
  }
  if (detect_streak1 != 0) {
    add_counter("Number of Streak_1 Pixels", "VQXNSRP1", n_streak1_pixels);
    add_counter("Number of Streaks_1", "VQXNUMRS1", n_streaks1);
  }
  if (detect_streak2 != 0) {
    add_counter("Number of Streak_2 Pixels", "VQXNSRP2", n_streak2_pixels);
    add_counter("Number of Streaks_2", "VQXNUMRS2", n_streaks2);
  }
}

// Needed between groups, or the next one would inherit the old points, flags and label. The result
// counters are left alone because they add up over the whole run.
void node::Reset() {
  points_.Reset();
  has_radhit_pixel = 0;
  is_line = 0;
  is_streak = 0;
  ++count;
}

// A NaN pixel fails every comparison and so never joins; the hit test is
// on v itself under both rules.
void node::BuildNode(pixcore::Image& image, frametools::LabelMap& labels, int x, int y,
                     double segmentation, double radhit) {
  const float* v = image.fdata;
  // One pixel at or above radhit is enough to raise the flag, and only Reset clears it.
  // WriteRHMask needs it for a small hit, while the line and streak tests do not look at it.
  auto flux = [this, v, radhit](int k) {
    if (v[k] >= radhit) has_radhit_pixel = 1;
    return v[k];
  };
  const auto label = static_cast<uint32_t>(count);
  // Under this rule strongly negative pixels join too: with thresholds 3 and 6, a pixel of -7
  // becomes part of the group but does not raise has_radhit_pixel.
  if (rule_ == frametools::NeighborType::kSidesAndCorners) {
    frametools::fill_group(points_, labels, rule_, x, y, label,
                           [v, segmentation](int k) { return std::fabs(v[k]) >= segmentation; },
                           flux);
  } else {
    frametools::fill_group(points_, labels, rule_, x, y, label,
                           [v, segmentation](int k) { return v[k] >= segmentation; }, flux);
  }
}

}  // namespace hitscan
