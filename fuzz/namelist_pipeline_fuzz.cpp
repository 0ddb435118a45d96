// Fuzz target of the pipeline modules' namelist dialect: any bytes as a
// namelist file, read through the kit's namelist step into one field of
// every conversion; and the bytes as a single item through the item parser
// with room to spare and with buffers too small.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "support/header/namelist_item.h"
#include "support/module/module_namelist.h"

namespace {

using skyweave::fuzz::require;

struct Fields {
  char text[kTessNameFieldSize] = "";
  int count = 0, whole = 0;
  double value = 0.0;
  float ratio = 0.0f;
  int text_given = 0, count_given = 0;
};

std::vector<NamelistKey> keys_of(Fields* f) {
  return {
      NamelistKey{"IMAGE_IN", KeyConversion::kString, f->text, sizeof f->text, &f->text_given},
      NamelistKey{"COUNT", KeyConversion::kInt, &f->count, 0, &f->count_given},
      NamelistKey{"VALUE", KeyConversion::kDouble, &f->value},
      NamelistKey{"RATIO", KeyConversion::kFloat, &f->ratio},
      NamelistKey{"WHOLE", KeyConversion::kTruncInt, &f->whole},
      NamelistKey{"Comment", KeyConversion::kIgnore, nullptr},
  };
}

void read_file(const std::string& path) {
  ModuleSpec spec;
  spec.prefix = "fuzz";
  spec.section = "&FUZZIN";
  Fields fields;
  char arg0[] = "fuzz", arg1[] = "-n";
  std::string arg2 = path;
  char* argv[] = {arg0, arg1, arg2.data(), nullptr};
  char name[kTessNameFieldSize];
  ModuleStatus status;
  module_parse_namelist(spec, 3, argv, keys_of(&fields), name, sizeof name, &status);
  require(std::memchr(fields.text, '\0', sizeof fields.text) != nullptr,
          "a string field is not terminated");
}

void parse_item(const std::uint8_t* data, std::size_t size) {
  const std::string item(reinterpret_cast<const char*>(data), size);
  const char* text = item.c_str();  // cut at the first NUL, as a C string is
  const std::size_t length = std::strlen(text);
  for (std::size_t room : {std::size_t{1}, std::size_t{8}, length + 1}) {
    std::vector<char> name(room), value(room);
    tess_parse_namelist_str(text, name.data(), room, value.data(), room);
    require(std::memchr(name.data(), '\0', room) != nullptr, "a name is not terminated");
    require(std::memchr(value.data(), '\0', room) != nullptr, "a value is not terminated");
    std::vector<char> copy(room);
    const int whole = tess_sscanf(text, "%s", copy.data(), room);
    require(whole == (length < room ? 1 : 0), "tess_sscanf misreports a cut copy");
  }
  std::string name, value;
  require(tess_parse_namelist_str(std::string(text), name, value) == 0,
          "the string form reports a cut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_file(skyweave::fuzz::write_scratch("fuzz.nl", data, size));
  parse_item(data, size);
  return 0;
}
