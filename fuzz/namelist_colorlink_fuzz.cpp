// Fuzz target of colorlink's namelist dialect: any bytes as the text of a
// namelist file, through the section scan, the item and line split and the
// key table, then applied to the run settings for both projects. Every
// text kept must fit its field, and no setting may leave its range.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_files.h"
#include "merge/colorlink/colorlink_namelist.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

using skyweave::fuzz::require;

void check_record(const ColorlinkNamelist& nl, int result) {
  if (result == 0) return;
  for (const std::string& name : nl.input)
    require(name.size() <= kColorlinkMaxName, "input name too long");
  require(nl.output.size() <= kColorlinkMaxName, "output name too long");
  require(nl.dump_base.size() <= kColorlinkMaxName, "dump base too long");
  for (const std::string& column : nl.opt_column)
    require(column.size() <= kColorlinkMaxColumnName || column == kColorlinkNone,
            "column name too long");
  require(nl.input_count >= 0 && nl.input_count <= kColorlinkMaxBands, "input count out of range");
  require(nl.dump == kNlUnsetChoice || nl.dump == 1 || nl.dump == 2, "dump level out of range");
}

void check_settings() {
  require(std::memchr(int_blank, '\0', sizeof int_blank) != nullptr, "int_blank not terminated");
  require(std::memchr(real_blank, '\0', sizeof real_blank) != nullptr, "real_blank not terminated");
  require(std::strlen(real_blank) <= kColorlinkMaxColumnName, "real_blank too long");
  require(snr_value_flag >= -1 && snr_value_flag < kColorlinkMaxOptCols, "SNR column out of range");
  require(status_value_flag >= -1 && status_value_flag < kColorlinkMaxOptCols,
          "status column out of range");
  require(status_check_flag >= 0 && status_check_flag <= 2, "status check flag out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (char run_project : {1, 2}) {
    colorlink_reset_settings();
    project = run_project;
    ColorlinkFileCounts counts;
    ColorlinkNamelist nl;
    const int result = colorlink_read_section(text, "fuzz.nl", &counts, &nl);
    check_record(nl, result);
    if (result != 0) check_alt_values(nl);
    check_settings();
  }
  colorlink_reset_settings();
  return 0;
}
