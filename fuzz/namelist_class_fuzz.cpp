// Fuzz target of the class-library namelist dialect: any bytes as a
// namelist file text, its section found and each cell type's value read
// from it; and the bytes as a section body directly.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "pixcore/list_element.h"
#include "pixcore/namelist.h"

namespace {

using skyweave::fuzz::require;

void read_cells(const std::string& body) {
  const char* labels[] = {"image", "sigma", "count", "flag", "", "="};
  for (const char* label : labels) {
    std::string found;
    if (!pixcore::implementation::find_namelist_value(body.c_str(), label, &found)) continue;
    pixcore::StringValue text = "";
    double d = 0.0;
    int i = 0;
    short s = 0;
    pixcore::implementation::namelist_convert(found, text);
    pixcore::implementation::namelist_convert(found, d);
    pixcore::implementation::namelist_convert(found, i);
    pixcore::implementation::namelist_convert(found, s);
    require(std::memchr(text, '\0', sizeof text) != nullptr, "a string cell is not terminated");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string body;
  if (pixcore::namelist_section_body(text, "demo", &body)) {
    require(body.size() <= text.size(), "a section body longer than its file");
    read_cells(body);
  }
  read_cells(std::string(text.c_str()));
  return 0;
}
