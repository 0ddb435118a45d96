// stampcut's driver: set-up, the image stack, the output selection, the
// points, then the loop that cuts and writes the stamps of every point.
#include <cstdio>

#include "pixcore/file.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/common/coordinate_transformer.h"
#include "pointsource/common/point_table.h"
#include "pointsource/stampcut/stampcut.h"

namespace stampcut {

using pixcore::object;

// The table has to be opened, counted and read before its columns can be looked up. A negative
// index means that the column was not found, and both are required.
PointColumns ReadInputTable(pixcore::TableInputList& table) {
  PointColumns found;
  table.Parse();
  table.Open("r");
  table.CountAndAllocate();
  table.ReadData();
  found.x = pointsource::point_table_column(table, kXColumn, pointsource::kDefaultXColumn);
  found.y = pointsource::point_table_column(table, kYColumn, pointsource::kDefaultYColumn);
  if (found.x < 0 || found.y < 0) {
    object::Stat.PrintErrorMessage(&table, "coordinate columns are mandatory in the input table",
                                   code::kColumns);
  }
  return found;
}

void ComputeResults(pixcore::TableInputList& table, const PointColumns& columns, ImageStack& stack,
                    pixcore::File& image_list, pixcore::File& output_list, Process& process,
                    const double* single) {
  const int n = stack.Count();
  pointsource::CoordinateTransformer transformer(kRefined, kTransformation, n);
  transformer.InitializeGRF(kGrf);
  // The transformer is given the same list as the stack, since CropImages uses one index i for
  // both the stack's image and its transformation.
  transformer.GetFitsHeader(image_list);
  PostStampStack stamps(kSizeX, kSizeY, n, process.Table());
  stamps.Parse();
  // With a single point the table was not read, so its row count is not asked for.
  const int points = single != nullptr ? 1 : table.getNumberRows();
  if (!CheckOutputNames(process, points, n, output_list)) return;
  // Points are numbered from 1 in the messages and file names, while table rows count from 0,
  // hence p - 1 below.
  for (int p = 1; p <= points; ++p) {
    const double x = single ? single[0] : pointsource::point_table_value(table, columns.x, p - 1);
    const double y = single ? single[1] : pointsource::point_table_value(table, columns.y, p - 1);
    stamps.CropImages(stack, transformer, x, y);
    std::printf("%d images contained point #%d with coordinates: %f %f\n", stamps.count, p, x, y);
    // A point on no image writes nothing yet keeps its number: if point 2 misses, the outputs go
    // from 1 to 3.
    if (stamps.count > 0) WriteOutputImage(stamps, stack, output_list, process, p);
    // CropImages adds stamps from count on. Without this reset the next point's stamps would
    // follow the last one's and run past the buffers.
    stamps.Clean();
  }
}

int stampcut_main(int argc, char** argv) {
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "STCPROC", "STAMPCUT", "Cropping a PostStamp from a Stack of Images",
                 "STC", 1.1, kLog, kAncillary);
  pixcore::File image_list(kImageList, pixcore::kRequired);
  image_list.Parse();
  image_list.Open("r");
  // The whole stack is read before the outputs and the points are parsed, so a bad image is
  // reported ahead of a missing prefix.
  ImageStack stack(image_list, kMaskList, kMaskValue, kNMasks, kPMask, kPMaskValue);
  Process process;
  process.Parse();
  pixcore::TableInputList table(kPointTable, pixcore::kRequired);
  pixcore::ListElement<double> single_x(kSingleX), single_y(kSingleY);
  single_x.Parse(&process);
  single_y.Parse(&process);
  PointColumns columns;
  const double single[2] = {single_x.value, single_y.value};
  const bool have_single = single_x.have_value && single_y.have_value;
  // A complete single point takes the place of the table, which is then not read. One coordinate
  // alone is an error even when a table is given.
  if (!single_x.have_value && !single_y.have_value) {
    columns = ReadInputTable(table);
  } else if (!have_single) {
    object::Stat.PrintErrorMessage(
        &process, "SinglePoint_X and SinglePoint_Y have to be given together", code::kSinglePoint);
  }
  process.AddParameterToOutputList();
  pixcore::File output_list(kOutputList, pixcore::kOptionalQuiet);
  output_list.Parse();
  // The list is optional until it is named; a given name makes it essential before the file is
  // opened.
  if (output_list.filename->have_value) {
    output_list.MakeEssential();
    output_list.Open("w");
  }
  ComputeResults(table, columns, stack, image_list, output_list, process,
                 have_single ? single : nullptr);
  output_list.Close();
  object::Stat.Exit();
  return 0;
}

}  // namespace stampcut
