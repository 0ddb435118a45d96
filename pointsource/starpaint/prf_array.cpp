// starpaint's PRF table: starfit's shared table read from the PRF map, then
// normalised and cut by the hole and outer radii.
#include <cstdlib>
#include <string>

#include "pixcore/fits_image.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/starpaint/starpaint.h"
#include "starfit/common/prf_map.h"

namespace starpaint {

using pixcore::object;

PRF_ARRAY::PRF_ARRAY() : starfit::PRF_ARRAY(kResampleX, kResampleY, kNormRadius, 1) {}

void PRF_ARRAY::Parse() {
  hole_cell.Parse(this);
  outer_cell.Parse(this);
  ParseResampleFactors();
  radius_cell.Parse(this);
}

void PRF_ARRAY::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&resample_x_cell, pixcore::kTypeInt);
  list->Add(&resample_y_cell, pixcore::kTypeInt);
  list->Add(&hole_cell, pixcore::kTypeDouble);
  list->Add(&outer_cell, pixcore::kTypeDouble);
  list->Add(&radius_cell, pixcore::kTypeDouble);
}

// Records the parameters in the run's shared output list.
void PRF_ARRAY::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

namespace {

// Zeroes every sample whose squared offset of its lower corner from the
// PRF centre (single-precision offsets) satisfies `cut`.
template <class Cut>
void zero_samples(std::vector<std::vector<double>>& arrays, int sx, int sy, Cut cut) {
  for (std::vector<double>& samples : arrays) {
    // An empty array has no samples to index, so it must be skipped.
    if (samples.empty()) continue;
    for (int k = 0; k < sy; ++k) {
      // For sy = 4 the offsets are 2, 1, 0 and -1, so the zero offset falls on row 2.
      const float dy = static_cast<float>(sy * 0.5 - k);
      for (int l = 0; l < sx; ++l) {
        const float dx = static_cast<float>(sx * 0.5 - l);
        const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
        if (cut(d2)) samples[static_cast<size_t>(k) * sx + l] = 0.0;
      }
    }
  }
}

}  // namespace

// Compares squares, so no root is needed. A sample at offsets 3 and 4 has d2 = 25: an outer radius
// of 5 keeps it, while a hole radius of 5 zeroes it. Without the parameter nothing is cut.
void PRF_ARRAY::PeelOutside() {
  if (!outer_cell.have_value) return;
  const double r2 = outer_cell.value * outer_cell.value;
  zero_samples(arrays, sx_, sy_, [r2](double d2) { return d2 > r2; });
}

void PRF_ARRAY::CutOutMiddle() {
  if (!hole_cell.have_value) return;
  const double r2 = hole_cell.value * hole_cell.value;
  zero_samples(arrays, sx_, sy_, [r2](double d2) { return r2 >= d2; });
}

namespace {

// Map keys count from 1 but table slots from 0, so PRF_Filename_1 fills slot 0. Each file name is
// recorded under its own numbered key, PRF_1 for the first.
void add_prf_image(PRF_ARRAY& table, pixcore::TableInputList& map, int n) {
  const std::string key = "PRF_Filename_" + std::to_string(n);
  char name[pixcore::kTableKeyValueSize] = "";
  map.ReadKey(key.c_str(), name);
  pixcore::FitsInputImage image(name, pixcore::kPixelFloat, pixcore::kRequired);
  image.filename->set_label(key.c_str());
  image.filename->set_key(("PRF_" + std::to_string(n)).c_str());
  image.ReadImage();
  object::Stat.list.Add(image.filename, pixcore::kTypeString);
  table.AddPRF(image, n - 1);
}

}  // namespace

// The order matters: the slots are created before images are added, and the table is normalised
// before the cuts, so cutting does not rescale the samples that remain.
void Read_PRF(PRF_ARRAY& table) {
  pixcore::TableInputList map(kPrfMap, pixcore::kRequired, starfit::kPrfMapColumns,
                              starfit::PRFMAP_COLUMN_LABEL);
  map.Parse();
  map.Open("r");
  map.CountAndAllocate();
  map.ReadData();
  char text[pixcore::kTableKeyValueSize] = "";
  map.ReadKey("Number_PRF", text);
  // Text that does not start with a number yields 0, which the check below rejects.
  const int n = std::atoi(text);
  map.HaveKey("haveVariance");
  // Without a PRF the size is never set and no source could be painted.
  if (n < 1) {
    object::Stat.PrintErrorMessage(&table, "Number_PRF should be at least 1", code::kPrfCount);
    return;
  }
  table.CreateArray(n);
  for (int k = 1; k <= n; ++k) add_prf_image(table, map, k);
  starfit::AddMapRegions(table, map);
  starfit::ReadMapImageSize(table, map);
  table.Normalize();
  table.PeelOutside();
  table.CutOutMiddle();
  // Reached only with at least one PRF, so a rejected count records no table parameters here.
  table.AddParameterToOutputList();
}

}  // namespace starpaint
