/*
 * Builds the function and message name tables that decode the status codes of seven frame modules,
 * and gives each module its names and tables. Two base tables hold the common rows, and a module
 * with other names gets a copy with a change list applied. The finished tables live in
 * function-local statics, built on first use and then shared by reference. frame_module_names
 * picks a module's entry, and frame_module_spec copies that entry into a fresh ModuleSpec for the
 * module to complete.
 */
#include "support/module/run_frame_codes.h"

#include "support/module/module_codes.h"

namespace {

// Function codes: the four re-projection modules share the base table;
// seamlevel and the offset twins state their differences to it.
// clang-format off
constexpr CodeName kBaseFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},          {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},    {0x05, "READ_MASK"},
    {0x06, "GET_FLIST"},       {0x08, "GRFS_READ"},     {0x0A, "INNER_PROD"},
    {0x0B, "SSORTP"},          {0x11, "COMPUTE_RESULTS"}, {0x13, "GEOM_TRANS"},
    {0x14, "READ_DATA"},       {0x16, "INIT_ALLOCATE"}, {0x17, "MAT_INVERT"},
    {0x18, "KEYWORDS"},        {0x1B, "FILEN_KEYWORDS"}, {0x1C, "NAMELIST"},
    {0x1D, "OUTPUT_FLUXES"},   {0x1E, "OUTPUT_MAGS"},   {0x1F, "OUTPUT"},
    {0x20, "PARSE_ARGS"},
};
// clang-format on

// Message codes: tessback's table is the base, the others state their
// differences to it.
// clang-format off
constexpr CodeName kBaseMessages[] = {
    {0x00, "No Exceptions"},
    {0x02, "WRITE_DATA"},
    {0x03, "NOT_A_NUMBER"},
    {0x04, "UNMATCHED NUMBER OF FILES"},
    {0x05, "PROJECTION_FAILS"},
    {0x06, "MISSING_KEYWORD"},
    {0x07, "BAD_KEYWORD_WRITE"},
    {0x08, "TWO_PLANE_ERROR"},
    {0x09, "WCS_IMG"},
    {0x10, "WCS_REF"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "BAD_FITS_HDR"},
    {0x16, "BAD_KEYWORD_READ"},
    {0x17, "INCRT_ARRAY"},
    {0x18, "CL_ARGS_INCRT"},
    {0x19, "INCRT_PARAMS"},
    {0x1A, "MTHD_NOT_IMPLEMENTED"},
    {0x1B, "BIT_ERROR"},
    {0x1C, "UNMATCHED DIMS IN INPUT FITS FILES"},
    {0x1E, "MISSING_COLUMN in input GRFS "},
    {0x1F, "TABLE_READ"},
    {0x71, "MALLOC_FAILED"},
};
// clang-format on

constexpr const char* kUnknownFunction = "Unknown function.";
constexpr const char* kUnknownMessage = "Unknown error";

FrameModuleNames names(const char* prefix, const char* banner, double version, CodeTable functions,
                       CodeTable messages) {
  return FrameModuleNames{prefix, banner, version, functions, messages};
}

}  // namespace

// The codes have gaps: 0x07, for one, has no row in kBaseFunctions and so decodes to
// kUnknownFunction.
const CodeTable& run_frame_functions() {
  static const CodeTable table = make_code_table(kBaseFunctions, kUnknownFunction);
  return table;
}

// 0x1D has no row in the base, which leaves it free for derived tables: UNMATCHED_LIST in the grid
// table, DISCONNECTED_IMAGE in seamlevel's.
const CodeTable& run_frame_messages() {
  static const CodeTable table = make_code_table(kBaseMessages, kUnknownMessage);
  return table;
}

// The rows must be declared ahead of the table built from them, and both are static so that the
// rows last as long as the table. A change can give a known number another name: 0x05 is READ_MASK
// in the base and READ_TABLE here.
const CodeTable& run_frame_grid_functions() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      run_frame_functions(),
      {{0x05, "READ_TABLE"}, {0x08, nullptr}, {0x13, nullptr}, {0x17, "TILE_GEOM"}});
  // clang-format on
  static const CodeTable table = code_table_of(rows, kUnknownFunction);
  return table;
}

// Names move between numbers here, so a code can be read only with its own module's table.
// PROJECTION_FAILS is 0x05 in the base but 0x1C here, and FITSOPEN_FAILED is 0x20 here but 0x05
// for seamlevel.
const CodeTable& run_frame_grid_messages() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      run_frame_messages(),
      {{0x04, nullptr}, {0x05, nullptr}, {0x07, "WRONG PIXEL SIZE INPUT"}, {0x08, nullptr},
       {0x09, "DATA_READ"}, {0x10, "HDR_READ"}, {0x1A, "BAD_HDR_READ"}, {0x1B, nullptr},
       {0x1C, "PROJECTION_FAILS"}, {0x1D, "UNMATCHED_LIST"}, {0x1E, nullptr}, {0x1F, nullptr},
       {0x20, "FITSOPEN_FAILED"}});
  // clang-format on
  static const CodeTable table = code_table_of(rows, kUnknownMessage);
  return table;
}

// The enumerator's value is the index into `all`, so the entries must stand in the order of
// FrameModule: kTessback is 0, kSeamlevel 4, kOffsetpile 6. A new module needs its enumerator and
// its entry at the same position. The changed row vectors are static for the same reason as in the
// grid tables, and tesscast and tesswarpflag share one of them.
const FrameModuleNames& frame_module_names(FrameModule m) {
  const CodeTable& reproject = run_frame_functions();
  // clang-format off
  static const std::vector<CodeName> seamlevel_functions = code_rows_with_changes(
      run_frame_functions(), {{0x04, nullptr}, {0x05, "READ_GEOM"}, {0x08, nullptr},
                            {0x0A, nullptr}, {0x0B, nullptr}, {0x13, nullptr}, {0x17, nullptr},
                            {0x1D, nullptr}});
  // clang-format on
  // clang-format off
  static const std::vector<CodeName> tesscarve_messages = code_rows_with_changes(
      run_frame_messages(), {{0x04, "REDEFINE_POINTING"}, {0x1A, "WRONG_PIX_INP"}});
  // clang-format on
  // tesscast and tesswarpflag.
  // clang-format off
  static const std::vector<CodeName> cast_messages =
      code_rows_with_changes(run_frame_messages(), {{0x1A, "WRONG_PIX_INP"}, {0x1F, nullptr}});
  // clang-format on
  // clang-format off
  static const std::vector<CodeName> seamlevel_messages = code_rows_with_changes(
      run_frame_messages(),
      {{0x02, nullptr}, {0x05, "FITSOPEN_FAILED"}, {0x08, nullptr},
       {0x09, "UNMATCHED NUMBER OF FILES"}, {0x10, nullptr}, {0x1A, "BAD_HDR_READ"},
       {0x1D, "DISCONNECTED_IMAGE"}, {0x1E, "UNSUCCESSFUL_SOLUTION"}, {0x1F, "WRITE_DATA"}});
  // clang-format on
  // clang-format off
  static const FrameModuleNames all[] = {
      names("tessback", "TESSBACK", 3.3, reproject, run_frame_messages()),
      names("tesscarve", "TESSCARVE", 2.6, reproject,
            code_table_of(tesscarve_messages, kUnknownMessage)),
      names("tesscast", "TESSCAST", 3.1, reproject, code_table_of(cast_messages, kUnknownMessage)),
      names("tesswarpflag", "TESSWARPFLAG", 2.1, reproject,
            code_table_of(cast_messages, kUnknownMessage)),
      names("seamlvl", "SEAMLEVEL", 2.3, code_table_of(seamlevel_functions, kUnknownFunction),
            code_table_of(seamlevel_messages, kUnknownMessage)),
      names("offsetpeel", "OFFSETPEEL", 1.2, run_frame_grid_functions(),
            run_frame_grid_messages()),
      names("offsetpile", "OFFSETPILE", 1.1, run_frame_grid_functions(),
            run_frame_grid_messages()),
  };
  // clang-format on
  return all[static_cast<int>(m)];
}

// Must stay in step with the change lists: seamlevel's gives WRITE_DATA to 0x1F, while the other
// tables keep the base row at 0x02.
int frame_module_write_data(FrameModule m) {
  return m == FrameModule::kSeamlevel ? kSeamlevelMsgWriteData : kFrameMsgWriteData;
}

// The spec is returned by value, so a module can set its section, rows and policies without
// altering the shared entry.
ModuleSpec frame_module_spec(FrameModule m) {
  const FrameModuleNames& n = frame_module_names(m);
  ModuleSpec s;
  s.prefix = n.prefix;
  s.banner_name = n.banner_name;
  s.version = n.version;
  s.functions = n.functions;
  s.messages = n.messages;
  // The list rule of these modules: line end stripped, a line over 255
  // characters refused; only the names a module chooses are single images.
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}
