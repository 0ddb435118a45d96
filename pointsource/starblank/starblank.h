// starblank: marks points, as circles or boxes of one bit, in every mask of
// a list of bit masks.
#pragma once

#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class File;
class FitsInputImage;
class FitsOutputImage;
class Image;
class TableInputList;
class ToolUsage;
}  // namespace pixcore

namespace starblank {

namespace code {
inline constexpr int kParameterMissing = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kBitRange = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kSizeRange = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kRunInput = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kSinglePoint = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kListLengths = pixcore::fn::IMAGE_SETUP | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kCopyType = pixcore::fn::IMAGE_SETUP | pixcore::msg::WRONG_DATA_TYPE;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImageList[];
extern char const* kPointImage[];
extern char const* kOutputList[];
extern char const* kPointTable[];
extern char const* kInputUse[];
extern char const* kXColumn[];
extern char const* kYColumn[];
extern char const* kSingleX[];
extern char const* kSingleY[];
extern char const* kBoxX[];
extern char const* kBoxY[];
extern char const* kRadius[];
extern char const* kBit[];
extern char const* kPrefix[];
extern char const* kTransformation[];
extern char const* kGrf[];
extern char const* kRefined[];
extern char const* kLog[];
extern char const* kAncillary[];

// The command-line table: the usage text and the options starblank knows.
const pixcore::ToolUsage& usage_table();

inline constexpr const char* kCopyHeader = "copy_input_header";
inline constexpr const char* kCopyData = "copy_input_data";

// The masking parameters. After Parse the bit cell holds the mask value
// (1 shifted left by the bit number), which is what the echo shows.
class Process : public pixcore::object {
 public:
  pixcore::StringCell prefix{kPrefix};
  pixcore::StringCell input_use{kInputUse};
  pixcore::ListElement<int> box_x{kBoxX};
  pixcore::ListElement<int> box_y{kBoxY};
  pixcore::ListElement<int> radius{kRadius};
  pixcore::ListElement<short> bit{kBit};

  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  short MaskValue() const { return bit.value; }
  bool CopyData() const { return std::string(input_use.value) == kCopyData; }
  bool HasPrefix() const { return prefix.have_value != 0; }
};

// A listed point: a sky position, GRF or image FITS pixel, by the type.
struct Point {
  double x;
  double y;
};

// Where the coordinates of the point table are; read false when the run
// takes no table.
struct PointTable {
  bool read = false;
  int x_column = -1;
  int y_column = -1;
};

// Loads the point table and finds its coordinate columns, unless no table
// is named and a point image is given.
PointTable ReadInputTable(pixcore::TableInputList& table, int point_image);

// The points of the run, the same for every mask: the single point or the
// table's rows, then every non-zero (or NaN) pixel of the point image at
// its centre in the FITS convention.
std::vector<Point> CollectPoints(pixcore::TableInputList& table, const PointTable& columns,
                                 pixcore::FitsInputImage* point_image, const Point* single);

// The loop over the masks.
void ComputeResults(pixcore::File& input_list, pixcore::File* output_list,
                    const std::vector<Point>& points, Process& process);

// Output_Prefix followed by the input name's base name.
std::string ConstructOutputFilename(const char* input_name, const Process& process);

// Marks the point at the 0-based position (x, y) of the mask; counts it
// when its circle or box touches the mask.
void MaskPoint(pixcore::Image& mask, const Process& process, double x, double y, int* counter);

// Writes one output mask with the input mask's header and NPSMASKD.
void WriteOutputImage(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output, int count);

int starblank_main(int argc, char** argv);

}  // namespace starblank
