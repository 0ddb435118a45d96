// The output selection and the stamp sizes.
#include <new>

#include "pixcore/error_codes.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pointsource/stampcut/stampcut.h"

namespace stampcut {

namespace {

// The table writer holds at most this many columns (one a stamp pixel, and
// the image number).
constexpr long kTableColumns = 10000;

}  // namespace

// One prefix out of the three is enough; the cells have to be parsed before Stack(), Cube() and
// Table() can tell which were given.
void Process::Parse() {
  stack_prefix.Parse(this);
  cube_prefix.Parse(this);
  table_prefix.Parse(this);
  if (!Stack() && !Cube() && !Table()) {
    Stat.PrintErrorMessage(this, "no output requested, no point running", code::kParameterMissing);
  }
}

void Process::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&stack_prefix, pixcore::kTypeString);
  list->Add(&cube_prefix, pixcore::kTypeString);
  list->Add(&table_prefix, pixcore::kTypeString);
}

void Process::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

// Takes the number of images but allocates nothing yet: the buffers wait for Parse, which learns
// the stamp size.
PostStampStack::PostStampStack(char const** size_x_descriptor, char const** size_y_descriptor,
                               int n, bool table_output)
    : size_x(size_x_descriptor), size_y(size_y_descriptor), n_(n), table_output_(table_output) {}

// The order matters: both sizes must be present, then in range, then made odd, and the table limit
// is tested on the odd sizes before any memory is taken.
void PostStampStack::Parse() {
  size_x.Parse(this);
  if (!size_x.have_value) {
    Stat.PrintErrorMessage(this, "PostStamp X size is not given", code::kParameterMissing);
    return;
  }
  size_y.Parse(this);
  if (!size_y.have_value) {
    Stat.PrintErrorMessage(this, "PostStamp Y size is not given", code::kParameterMissing);
    return;
  }
  if (size_x.value < 1) {
    Stat.PrintErrorMessage(this, "PostStamp X size should be at least 1", code::kSize);
    return;
  }
  if (size_y.value < 1) {
    Stat.PrintErrorMessage(this, "PostStamp Y size should be at least 1", code::kSize);
    return;
  }
  // Stamps are centred on a pixel: an even size is lowered by one.
  if (size_x.value % 2 == 0) size_x.set_value(size_x.value - 1);
  // With an odd size, psx / 2 and psy / 2 reach equally far to both sides: 10 becomes 9, which is
  // 4 pixels, the centre, and 4 pixels. As sizes below 1 were refused above, the smallest even
  // size, 2, becomes 1 and not 0.
  if (size_y.value % 2 == 0) size_y.set_value(size_y.value - 1);
  psx = size_x.value;
  psy = size_y.value;
  // 101 x 101 needs 10202 columns and is refused; 100 x 100 has become 99 x 99 by now, needs 9802
  // and passes.
  if (table_output_ && static_cast<long>(psx) * psy + 1 > kTableColumns) {
    Stat.PrintErrorMessage(this, "PostStamp too large for the stamp table", code::kSize);
    return;
  }
  const size_t pixels = static_cast<size_t>(psx) * static_cast<size_t>(psy);
  try {
    // One buffer per image is the most a point can fill, so CropImages writes at index count
    // without growing anything.
    data.assign(static_cast<size_t>(n_), std::vector<float>(pixels));
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(1, "malloc failed allocating  image",
                           static_cast<int>(pixcore::fn::IMAGE_ALLOCATE | pixcore::msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  // These run parallel to data: entry k describes stamp k of the current point, not image k.
  crpix1.assign(static_cast<size_t>(n_), 0.0f);
  crpix2.assign(static_cast<size_t>(n_), 0.0f);
  array_x.assign(static_cast<size_t>(n_), 0.0f);
  array_y.assign(static_cast<size_t>(n_), 0.0f);
}

void PostStampStack::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&size_x, pixcore::kTypeInt);
  list->Add(&size_y, pixcore::kTypeInt);
}

void PostStampStack::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace stampcut
