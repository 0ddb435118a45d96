// Fuzz target of offsetpeel's and offsetpile's offset-table reader: any
// bytes as a table file, read against a list of 8 images. A table that is
// accepted must give one offset for each image, every image once.
#include <cstdint>
#include <string>
#include <vector>

#include "background/offsets/offsets.h"
#include "fuzz/fuzz_files.h"
#include "support/table/tarn.h"

namespace {

using skyweave::fuzz::require;

constexpr int kImages = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = skyweave::fuzz::write_scratch("offsets.tbl", data, size);
  OffsetTableRecord table;
  ModuleStatus status;
  offsetpeel_read_tblhdr(path.c_str(), &table, &status);
  if (status.code == 0) offsetpeel_read_offsets(kImages, &table, &status);
  if (status.code == 0) {
    require(table.offsets.size() == kImages && table.images.size() == kImages,
            "an accepted table without one row per image");
    std::vector<int> seen(kImages, 0);
    for (int image : table.images) {
      require(image >= 0 && image < kImages, "an accepted row names no listed image");
      require(seen[static_cast<std::size_t>(image)]++ == 0,
              "an accepted table names an image twice");
    }
  }
  if (table.handle >= 0) tbl_close(table.handle);
  return 0;
}
