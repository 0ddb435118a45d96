// reachfind's driver: set-up, the inputs, the walks, the output table.
#include <ctime>
#include <new>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/reachfind/reachfind.h"

namespace reachfind {

using pixcore::object;

int reachfind_main(int argc, char** argv) {
  std::clock();
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "QDXPROC", "REACHFIND", "FITTING AREA SIZE", "QDX", 1.1, kLog,
                 kAncillary);
  pixcore::FloatInputImage image(kInputImage, pixcore::kRequired);
  pixcore::TableInputList table(kInputTable, pixcore::kRequired);
  pixcore::FitsInputImage sigma(kSigmaImage, pixcore::kPixelFloat, pixcore::kRequired);
  // Without a coverage map the run goes on with the uncertainties as read.
  pixcore::FitsInputImage coverage(kCoverageMap, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  const PositionColumns columns = Parse_Read_Input(image, table, sigma, coverage);
  // The reader's count sizes both result vectors and is checked against the data lines when the
  // table is copied: 2 lines against 1 counted row end the run.
  const int rows = table.getNumberRows();
  std::vector<int> fit_x, fit_y;
  try {
    // Compute_Results takes its number of rows from the size of fit_x, so both vectors need their
    // full length before the call.
    fit_x.assign(static_cast<size_t>(rows), 0);
    fit_y.assign(static_cast<size_t>(rows), 0);
  } catch (const std::bad_alloc&) {
    object::Stat.PrintErrorMessage(1, "memory allocation failed for FitX and FitY", code::kMemory);
  }
  Compute_Results(image, table, sigma, columns, fit_x, fit_y);
  // Comes after all reading and walking, so an error in those steps leaves an older output table
  // untouched.
  WriteOutput(fit_x, fit_y, rows);
  object::Stat.Exit();
  return 0;
}

}  // namespace reachfind
