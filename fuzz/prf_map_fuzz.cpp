// Fuzz target of the PRF map table (starfit, starpaint): any bytes as the
// map. A map that opens is counted and loaded, its PRF count read (kept
// small: the PRF images are not read), its regions added and its detector
// size read; then a few positions are looked up.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/classlib_fuzz.h"
#include "fuzz/fuzz_files.h"
#include "pixcore/table_input.h"
#include "starfit/common/prf_map.h"
#include "starfit/common/prf_table.h"

namespace {

constexpr int kMaxPrfs = 16;

char const* kResampleX[] = {"PRF_ResampleX_Factor", "prfXre", "FUZPRFX"};
char const* kResampleY[] = {"PRF_ResampleY_Factor", "prfYre", "FUZPRFY"};
char const* kRadius[] = {"Normalization_Radius", "nr", "FUZRAD"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyweave::fuzz::start_classlib_input();
  const std::string path = skyweave::fuzz::write_scratch("prf.map", data, size);
  pixcore::TableInputList map(path.c_str(), pixcore::kOptionalQuiet, starfit::kPrfMapColumns,
                              starfit::PRFMAP_COLUMN_LABEL);
  if (map.Open("r") != 0) return 0;
  map.CountAndAllocate();
  map.ReadData();
  int n = 0;
  map.ReadKey("Number_PRF", &n);
  starfit::PRF_ARRAY table(kResampleX, kResampleY, kRadius, pixcore::kOptionalQuiet);
  table.CreateArray(std::clamp(n, 0, kMaxPrfs));
  starfit::AddMapRegions(table, map);
  starfit::ReadMapImageSize(table, map);
  for (double x : {-1.0, 0.0, 10.5, 1e9}) {
    for (double y : {-1.0, 0.0, 10.5, 1e9}) table.getArray(x, y);
  }
  return 0;
}
