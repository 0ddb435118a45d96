// skyflatten's description: its code tables and its ModuleSpec, and the kit's named steps
// (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
#include "frames/skyflatten/skyflatten.h"
#include "support/module/module_steps.h"

namespace {

// clang-format off
const CodeName kMessages[] = {
    {0x00, "No Exceptions"},
    {0x03, "NOT_A_NUMBER"},
    {0x04, "TABLE_LINK_ERR"},
    {0x05, "DATA_WRITE_ERR"},
    {0x06, "MISSING_KEYWORD"},
    {0x08, "FITSOPEN_FAILED"},
    {0x09, "DATA_READ_ERR"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "CL_ARGS_INCRT"},
    {0x16, "INCRT_ARRAY"},
    {0x17, "INCRT_PARAMS"},
    {0x19, "MISSING_COLUMN in input GRFS "},
    {0x20, "TABLE_READ"},
    {0x71, "MALLOC_FAILED"},
};
// clang-format on

SourceConvertSpec make_spec() {
  SourceConvertSpec s;
  s.module =
      source_convert_module_spec("skyflatten", "SKYFLATTEN", kSkyflattenVersion, "&SKYFLATTENIN",
                                 make_code_table(kMessages, "Unknown error"));
  s.fits_open_message = 0x08;
  s.colinfo_message = 0x20;
  s.link_message = 0x04;
  s.read_data_message = 0x20;
  s.require_two_columns = true;
  s.list_grf_keywords = true;
  s.position_columns[0] = "RA";
  s.position_columns[1] = "Dec";
  s.uncertainty_columns[0] = "Delta_RA";
  s.uncertainty_columns[1] = "Delta_Dec";
  s.uncertainty_columns[2] = "Delta_RAD";
  return s;
}

}  // namespace

const SourceConvertSpec& skyflatten_spec() {
  static const SourceConvertSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(skyflatten, skyflatten_spec().module)
