// planetosky's description: its code tables and its ModuleSpec, and the kit's named steps
// (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
#include "frames/planetosky/planetosky.h"
#include "support/module/module_steps.h"

namespace {

// clang-format off
const CodeName kMessages[] = {
    {0x00, "No Exceptions"},
    {0x03, "TABLE_WRITE"},
    {0x04, "TABLE_READ"},
    {0x05, "DATA_WRITE_ERR"},
    {0x06, "MISSING_KEYWORD"},
    {0x07, "BAD_KEYWORD_READ"},
    {0x08, "TABLE_LINK_ERR"},
    {0x09, "FITSOPEN_FAILED"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "CL_ARGS_INCRT"},
    {0x16, "INCRT_ARRAY"},
    {0x17, "INCRT_PARAMS"},
    {0x19, "MISSING_COLUMN in input GRFS "},
    {0x71, "MALLOC_FAILED"},
};
// clang-format on

SourceConvertSpec make_spec() {
  SourceConvertSpec s;
  s.module =
      source_convert_module_spec("planetosky", "PLANETOSKY", kPlanetoskyVersion, "&PLANETOSKYIN",
                                 make_code_table(kMessages, "Unknown error"));
  s.fits_open_message = 0x09;
  s.colinfo_message = 0x04;
  s.link_message = 0x08;
  s.read_data_message = 0x04;
  s.print_cd_read_status = true;
  s.print_nparms = true;
  s.print_column_index = true;
  s.print_cell_values = true;
  s.position_columns[0] = "X";
  s.position_columns[1] = "Y";
  s.uncertainty_columns[0] = "Delta_X";
  s.uncertainty_columns[1] = "Delta_Y";
  s.uncertainty_columns[2] = "Delta_XY";
  return s;
}

}  // namespace

const SourceConvertSpec& planetosky_spec() {
  static const SourceConvertSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(planetosky, planetosky_spec().module)
