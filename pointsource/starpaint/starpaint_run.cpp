// starpaint's driver: set-up, the lists or the template, the output
// selection, the source table, then the painting of either mode.
#include <cmath>
#include <ctime>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/common/point_table.h"
#include "pointsource/starpaint/starpaint.h"

namespace starpaint {

namespace {

using pixcore::object;

// The uncertainty list, when named; the ratio and sigma outputs need it.
bool open_uncertainty_list(pixcore::File& list, Process& process) {
  // Parse has to come first, because have_value is read right after it. With no name given nothing
  // is opened, and the requested outputs decide whether that matters.
  list.Parse();
  if (list.filename->have_value) {
    list.MakeEssential();
    list.Open("r");
    return true;
  }
  // Ratio is tested before sigma, so a run that asks for both without a list reports the ratio
  // message.
  if (process.ratio) {
    object::Stat.PrintErrorMessage(
        &process, "ratio image is requested, list of uncertainties is missing", code::kRunInput);
  } else if (process.sigma) {
    object::Stat.PrintErrorMessage(
        &process, "sigma image is requested, list of uncertainties is missing", code::kRunInput);
  }
  // Reached without a message when neither output needs the list. The false then travels to the
  // list-mode ComputeResults as have_uncertainty.
  return false;
}

}  // namespace

// Looks the columns up after the data are read. A negative position marks a column that was not
// found. That is an error for flux, x and y, but a missing background passes through, so code that
// uses found.background must test it before indexing with it.
SourceColumns ReadInputTable(pixcore::TableInputList& table) {
  SourceColumns found;
  table.Parse();
  table.Open("r");
  table.CountAndAllocate();
  table.ReadData();
  found.x = pointsource::point_table_column(table, kXColumn, pointsource::kDefaultXColumn);
  found.y = pointsource::point_table_column(table, kYColumn, pointsource::kDefaultYColumn);
  found.flux = pointsource::point_table_column(table, kFluxColumn, kDefaultFluxColumn);
  found.background =
      pointsource::point_table_column(table, kBackgroundColumn, kDefaultBackgroundColumn);
  if (found.flux < 0 || found.x < 0 || found.y < 0) {
    object::Stat.PrintErrorMessage(
        &table, "flux and coordinates columns are mandatory in the input table", code::kRunInput);
  }
  return found;
}

int starpaint_main(int argc, char** argv) {
  std::clock();
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "VKTPROC", "STARPAINT", "Creating of Point Source Images", "VKT", 2.5,
                 kLog, kAncillary);
  // Has to run before either ComputeResults call paints anything; the noise tests expect two runs
  // with equal arguments to differ.
  SeedRandomStream();
  pixcore::File image_list(kImageList, pixcore::kOptionalQuiet);
  pixcore::File uncertainty_list(kUncertaintyList, pixcore::kOptionalQuiet);
  pixcore::FitsInputImage template_image(kTemplate, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  Process process;
  process.Parse();
  pixcore::TableInputList table(kSourceTable, pixcore::kRequired);
  image_list.Parse();
  bool template_mode = false;
  // A named image list wins. The template is then not even parsed, so a run given both works in
  // list mode.
  if (image_list.filename->have_value) {
    image_list.MakeEssential();
    image_list.Open("r");
  } else {
    template_image.Parse();
    if (!template_image.filename->have_value) {
      object::Stat.PrintErrorMessage(&process, "no input images are given", code::kRunInput);
    }
    // Without the model prefix template mode would run and write nothing.
    if (!process.model) {
      object::Stat.PrintErrorMessage(&process,
                                     "Output_Starpaint_Prefix is required in template mode",
                                     code::kParameterMissing);
    }
    template_image.MakeEssential();
    template_image.Open("r");
    template_image.ReadImage();
    template_mode = true;
  }
  // Called in both modes, so a template run that asks for ratio or sigma without a list also stops
  // here, before the source table is read.
  const bool have_uncertainty = open_uncertainty_list(uncertainty_list, process);
  const SourceColumns columns = ReadInputTable(table);
  process.AddParameterToOutputList();
  if (template_mode) {
    ComputeResults(table, columns, template_image, process);
  } else {
    ComputeResults(table, columns, image_list, uncertainty_list, have_uncertainty, process);
  }
  object::Stat.Exit();
  return 0;
}

}  // namespace starpaint
