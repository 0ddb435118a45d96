// The base decode tables and how a module's differences apply to them.
#include "outliers/common/mosaic_codes.h"

namespace {

const CodeName kBaseFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},         {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_READ"},     {0x05, "READ_GEOM"},
    {0x06, "GET_FLIST"},       {0x08, "VEC_MULT"},     {0x0A, "INNER_PROD"},
    {0x0B, "SSORTP"},          {0x11, "COMPUTE_RESULTS"}, {0x14, "READ_DATA"},
    {0x16, "INIT_ALLOCATE"},   {0x17, "TILE_GEOM"},    {0x1B, "FILEN_KEYWORDS"},
    {0x1C, "NAMELIST"},        {0x1D, "COPY_HDR"},     {0x1E, "OUTPUT_MAGS"},
    {0x1F, "OUTPUT"},          {0x20, "PARSE_ARGS"},
};

const CodeName kBaseMessages[] = {
    {0x00, "No Exceptions"},
    {0x03, "NOT_A_NUMBER"},
    {0x04, "UNMATCHED NUMBER OF FILES"},
    {0x05, "FITSOPEN_FAILED"},
    {0x06, "MISSING_KEYWORD"},
    {0x07, "BAD_KEYWORD_WRITE"},
    {0x08, "MISSING_COLUMN"},
    {0x09, "ITERATIONS_OVERFLOW"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "BAD_FITS_HDR"},
    {0x16, "BAD_KEYWORD_READ"},
    {0x17, "INCRT_ARRAY"},
    {0x18, "CL_ARGS_INCRT"},
    {0x19, "INCRT_PARAMS"},
    {0x1A, "ERROR IN reading the input FITS header"},
    {0x1B, "BIT_ERROR"},
    {0x1C, "UNMATCHED DIMS IN INPUT FITS FILES"},
    {0x1D, "ARRAY_OVERFLOW"},
    {0x1E, "TABLE_READ"},
    {0x1F, "MEDIAN_COMPUTATIONS_FAILED"},
    {0x71, "MALLOC_FAILED"},
};

}  // namespace

std::vector<CodeName> mosaic_function_rows(std::initializer_list<CodeChange> changes) {
  return code_rows_with_changes(kBaseFunctions, changes);
}

std::vector<CodeName> mosaic_message_rows(std::initializer_list<CodeChange> changes) {
  return code_rows_with_changes(kBaseMessages, changes);
}

CodeTable mosaic_code_table(const std::vector<CodeName>& rows, const char* unknown) {
  return code_table_of(rows, unknown);
}
