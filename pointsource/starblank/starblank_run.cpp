// starblank's driver: set-up, the lists, the parameters, the points, then
// the loop over the masks.
#include <cmath>
#include <ctime>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/common/point_table.h"
#include "pointsource/starblank/starblank.h"

namespace starblank {

namespace {

using pixcore::object;

// A point-image pixel is a point when it is non-zero (or NaN in a floating
// image).
bool is_point(const pixcore::Image& image, size_t k) {
  // Byte and 16-bit images both take the default branch: their pixels are read from sdata, the
  // buffer that marking a mask also writes for either type.
  switch (image.data_type) {
    case pixcore::kPixelFloat:
      return image.fdata[k] != 0.0f || std::isnan(image.fdata[k]);
    case pixcore::kPixelDouble:
      return image.ddata[k] != 0.0 || std::isnan(image.ddata[k]);
    case pixcore::kPixelInt:
      return image.idata[k] != 0;
    default:
      return image.sdata[k] != 0;
  }
}

}  // namespace

// Leaves read false on every early return, so CollectPoints takes no rows unless both columns were
// found.
PointTable ReadInputTable(pixcore::TableInputList& table, int point_image) {
  PointTable found;
  table.Parse();
  // A missing table is accepted only when a point image can supply the points; otherwise it
  // becomes an error below.
  if (!table.filename->have_value && point_image) return found;
  table.MakeEssential();
  if (!table.filename->have_value) {
    object::Stat.PrintErrorMessage(&table, "coordinate columns are mandatory in the input table",
                                   code::kRunInput);
    return found;
  }
  table.Open("r");
  table.CountAndAllocate();
  table.ReadData();
  // The columns are looked up once the table is loaded; a negative index means that the name was
  // not found.
  found.x_column = pointsource::point_table_column(table, kXColumn, pointsource::kDefaultXColumn);
  found.y_column = pointsource::point_table_column(table, kYColumn, pointsource::kDefaultYColumn);
  if (found.x_column < 0 || found.y_column < 0) {
    object::Stat.PrintErrorMessage(&table, "coordinate columns are mandatory in the input table",
                                   code::kRunInput);
    return found;
  }
  found.read = true;
  return found;
}

// Builds one list, so a point given twice, say as the single point and as a pixel of the image,
// stays twice. Marking it again changes no pixel, but each entry that touches a mask adds one to
// NPSMASKD.
std::vector<Point> CollectPoints(pixcore::TableInputList& table, const PointTable& columns,
                                 pixcore::FitsInputImage* point_image, const Point* single) {
  std::vector<Point> points;
  if (single != nullptr) {
    points.push_back(*single);
  } else if (columns.read) {
    const int rows = table.getNumberRows();
    for (int r = 0; r < rows; ++r) {
      points.push_back({pointsource::point_table_value(table, columns.x_column, r),
                        pointsource::point_table_value(table, columns.y_column, r)});
    }
  }
  if (point_image == nullptr) return points;
  for (int l = 0; l < point_image->ny; ++l) {
    for (int m = 0; m < point_image->nx; ++m) {
      if (is_point(*point_image, static_cast<size_t>(l) * point_image->nx + m)) {
        // Pixel column 2, row 3 (from 0) becomes (3.0, 4.0), since the first FITS pixel has its
        // centre at 1.
        points.push_back({m + 1.0, l + 1.0});
      }
    }
  }
  return points;
}

int starblank_main(int argc, char** argv) {
  std::clock();
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "SBKPROC", "STARBLANK",
                 "Masking point sources from a table or/and image in a stack of masks", "SBK", 1.1,
                 kLog, kAncillary);
  pixcore::File input_list(kImageList, pixcore::kRequired);
  input_list.Parse();
  input_list.Open("r");
  pixcore::File output_list(kOutputList, pixcore::kOptionalQuiet);
  output_list.Parse();
  const bool have_output_list = output_list.filename->have_value != 0;
  // The output list may be left out, but once named it is made essential before it is opened.
  if (have_output_list) {
    output_list.MakeEssential();
    output_list.Open("r");
  }
  Process process;
  process.Parse();
  // Parse has already filled in the default use, so a run without -use is caught here too. Copy
  // mode may go on without prefix or list; ComputeResults then compares the output names with the
  // inputs.
  if (std::string(process.input_use.value) == kCopyHeader && !process.HasPrefix() &&
      !have_output_list) {
    object::Stat.PrintErrorMessage(
        &process,
        "If copy_header is requested then have to have either output prefix or output list",
        code::kRunInput);
  }
  pixcore::TableInputList table(kPointTable, pixcore::kOptionalQuiet);
  pixcore::FitsInputImage point_image(kPointImage, 0, pixcore::kOptionalQuiet);
  point_image.Parse();
  const bool have_point_image = point_image.filename->have_value != 0;
  if (have_point_image) {
    point_image.MakeEssential();
    point_image.Open("r");
    point_image.ReadImage();
  }
  pixcore::ListElement<double> single_x(kSingleX), single_y(kSingleY);
  single_x.Parse(&process);
  single_y.Parse(&process);
  PointTable columns;
  // These values mean something only when both cells were given, so the point is handed on only
  // under have_single.
  Point single{single_x.value, single_y.value};
  const bool have_single = single_x.have_value && single_y.have_value;
  // A single point takes the place of the table, which is then not even parsed; a point image is
  // still added to either.
  if (!single_x.have_value && !single_y.have_value) {
    columns = ReadInputTable(table, have_point_image);
  } else if (!have_single) {
    object::Stat.PrintErrorMessage(
        &process, "SinglePoint_X and SinglePoint_Y have to be given together", code::kSinglePoint);
  }
  const std::vector<Point> points = CollectPoints(
      table, columns, have_point_image ? &point_image : nullptr, have_single ? &single : nullptr);
  // Must follow Parse, so that the echo holds the mask value, and come before ComputeResults
  // writes the outputs whose headers show it.
  process.AddParameterToOutputList();
  ComputeResults(input_list, have_output_list ? &output_list : nullptr, points, process);
  object::Stat.Exit();
  return 0;
}

}  // namespace starblank
