// stampcut: postage stamps cut around points from a stack of images, as
// stamp files, one cube and one table per point.
#pragma once

#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class File;
class TableInputList;
class ToolUsage;
}  // namespace pixcore

namespace pointsource {
class CoordinateTransformer;
}

namespace stampcut {

namespace code {
inline constexpr int kBunit = pixcore::msg::WRONG_DATA_TYPE;
inline constexpr int kHeader = pixcore::msg::VALUE_MISSING;
inline constexpr int kParameterMissing = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kSize = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kColumns = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kSinglePoint = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImageList[];
extern char const* kPointTable[];
extern char const* kXColumn[];
extern char const* kYColumn[];
extern char const* kSingleX[];
extern char const* kSingleY[];
extern char const* kSizeX[];
extern char const* kSizeY[];
extern char const* kTransformation[];
extern char const* kGrf[];
extern char const* kRefined[];
extern char const* kStackPrefix[];
extern char const* kCubePrefix[];
extern char const* kTablePrefix[];
extern char const* kOutputList[];
extern char const* kPMask[];
extern char const* kPMaskValue[];
extern char const* kNMasks[];
extern char const* kMaskList[];
extern char const* kMaskValue[];
extern char const* kLog[];
extern char const* kAncillary[];

// The command-line table: the usage text and the options stampcut knows.
const pixcore::ToolUsage& usage_table();

// The images of the list, each held as floats with its masks applied, and
// the header keywords the stamps inherit.
class ImageStack : public pixcore::object {
 public:
  // Reads every image of the open list.
  ImageStack(pixcore::File& image_list, char const** mask_list, char const** mask_value,
             char const** n_masks, char const** pmask, char const** pmask_value);

  struct Image {
    std::string name;
    std::vector<float> data;  // row by row, x fastest; masked pixels NaN
    int nx = 0, ny = 0;
    std::string ctype1, ctype2;
    double cdelt1 = 0, cdelt2 = 0, crota2 = 0;
    double cd[4] = {0, 0, 0, 0};  // CD1_1, CD1_2, CD2_1, CD2_2
    int have_cdelt = 0, have_cdmatrix = 0;
  };

  int Count() const { return static_cast<int>(images.size()); }

  std::vector<Image> images;
  std::string bunit;  // the one unit of the stack
  std::vector<int> cropped_image_index;

 private:
  void ReadImage(int i, pixcore::File& image_list, char const** mask_list, char const** mask_value,
                 char const** n_masks, char const** pmask, char const** pmask_value);
};

// Which of the three outputs are asked for, with their prefixes.
class Process : public pixcore::object {
 public:
  pixcore::StringCell stack_prefix{kStackPrefix};
  pixcore::StringCell cube_prefix{kCubePrefix};
  pixcore::StringCell table_prefix{kTablePrefix};

  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  bool Stack() const { return stack_prefix.have_value != 0; }
  bool Cube() const { return cube_prefix.have_value != 0; }
  bool Table() const { return table_prefix.have_value != 0; }
};

// The stamps of one point: one buffer per image, allocated once and reused.
class PostStampStack : public pixcore::object {
 public:
  // `table_output`: the stamp table is asked for, which bounds the size.
  PostStampStack(char const** size_x, char const** size_y, int n, bool table_output);

  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  // Cuts the stamps of the point (x, y) from every image it falls on.
  void CropImages(ImageStack& stack, pointsource::CoordinateTransformer& transformer, double x,
                  double y);
  void Clean() { count = 0; }

  pixcore::ListElement<int> size_x{kSizeX};
  pixcore::ListElement<int> size_y{kSizeY};
  int psx = 0, psy = 0;
  std::vector<std::vector<float>> data;
  std::vector<float> crpix1, crpix2;
  std::vector<float> array_x, array_y;  // the point in the stamp's source image, 0-based
  double crval1 = 0.0, crval2 = 0.0;
  int count = 0;
  bool no_transform = false;  // the point is in image pixels, not on the sky

 private:
  void cut(const ImageStack::Image& image, int x0, int y0, std::vector<float>* stamp) const;

  int n_;
  bool table_output_;
};

// The two coordinate columns of the point table.
struct PointColumns {
  int x = -1;
  int y = -1;
};
PointColumns ReadInputTable(pixcore::TableInputList& table);

// The loop over the points; `single` is the single point, or null.
void ComputeResults(pixcore::TableInputList& table, const PointColumns& columns, ImageStack& stack,
                    pixcore::File& image_list, pixcore::File& output_list, Process& process,
                    const double* single);

// Whether every output name of a run over `points` points and `images`
// images (the longest names: the last point, the last stamp) and the output
// list's name can name a file; a fatal error (FITSIMAGE_IO,
// CFITSIO_FILE_NOT_CREATED) naming the first that cannot, before anything
// is written.
bool CheckOutputNames(const Process& process, int points, int images,
                      const pixcore::File& output_list);

// The requested outputs of point p.
void WriteOutputImage(const PostStampStack& stamps, const ImageStack& stack,
                      pixcore::File& output_list, const Process& process, int p);

int stampcut_main(int argc, char** argv);

}  // namespace stampcut
