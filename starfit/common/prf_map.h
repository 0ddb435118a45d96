// The PRF map table: a TARN table whose rows give the detector regions of
// the PRFs, read the same way by every program with a PRF table.
#pragma once

#include "pixcore/table_input.h"
#include "starfit/common/prf_table.h"

namespace starfit {

// The five integer columns, in the order the map table is read with.
extern char const* PRFMAP_COLUMN_LABEL[5];
inline constexpr int kPrfMapColumns = 5;

// Adds one region per row of a counted and loaded map table: PRF PRFNum
// covers the detector columns PRFPos1 .. PRFPos1 + NAXIS1 - 1 and rows
// PRFPos2 .. PRFPos2 + NAXIS2 - 1 (1-based, as the table counts them).
void AddMapRegions(PRF_ARRAY& table, pixcore::TableInputList& map);

// Sets the table's detector size from the map's ImageX and ImageY. A value
// that is present but no size of 1 to 2147483647 is the table's range error
// (0xE0049); a missing one reads as 0.
void ReadMapImageSize(PRF_ARRAY& table, pixcore::TableInputList& map);

}  // namespace starfit
