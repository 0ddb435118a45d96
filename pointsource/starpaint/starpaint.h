// starpaint: paints point sources from a table into images with the PRF
// (model, pointless, ratio, added and sigma outputs), or paints each row
// alone onto a template image.
//
// Its Process, PRF_ARRAY, TwoPlane_Transformation and PointSource are its
// own; the PRF table is built on starfit's shared one.
#pragma once

#include <string>
#include <vector>

#include "libsrc/distort/distort.h"
#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "starfit/common/prf_table.h"
#include "starfit/common/two_d_point.h"
#include "support/common/wcstools.h"
#include "support/twoplane/twoplane.h"

namespace pixcore {
class File;
class FitsImage;
class FitsInputImage;
class TableInputList;
class ToolUsage;
}  // namespace pixcore

namespace starpaint {

namespace code {
inline constexpr int kParameterMissing = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kFactorNotPositive =
    pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kRunInput = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kProcessMemory =
    pixcore::fn::PARAMETER_PARSE | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kImageMemory =
    pixcore::fn::IMAGE_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kHeaderValue = pixcore::fn::IMAGE_SETUP | pixcore::msg::VALUE_MISSING;
inline constexpr int kListLengths = pixcore::fn::IMAGE_SETUP | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kPointMemory = pixcore::fn::FIT_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kStampSize = pixcore::fn::FIT_SETUP | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kNoPrf = pixcore::fn::IMAGE_SETDATA | pixcore::msg::VALUE_MISSING;
inline constexpr int kPrfCount = pixcore::fn::IMAGE_COPYDATA | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kNoGrf = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_MISSING;
inline constexpr int kHeader = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::READ_FAILED;
inline constexpr int kProjection =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::PROJECTION_NOT_IMPLEMENTED;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kStampX[];
extern char const* kStampY[];
extern char const* kTemplate[];
extern char const* kImageList[];
extern char const* kUncertaintyList[];
extern char const* kSourceTable[];
extern char const* kPrfMap[];
extern char const* kXColumn[];
extern char const* kYColumn[];
extern char const* kOuterRadius[];
extern char const* kHoleRadius[];
extern char const* kNormRadius[];
extern char const* kFluxColumn[];
extern char const* kBackgroundColumn[];
extern char const* kResampleY[];
extern char const* kModelPrefix[];
extern char const* kPointlessPrefix[];
extern char const* kAddedPrefix[];
extern char const* kRatioPrefix[];
extern char const* kSigmaPrefix[];
extern char const* kGain[];
extern char const* kReadNoise[];
extern char const* kRaDec[];
extern char const* kAddBackground[];
extern char const* kGrf[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kRefined[];
extern char const* kAddNoise[];
extern char const* kPointingUnc[];
extern char const* kResampleX[];

inline constexpr int kDefaultAddPoissonNoise = 0;
inline constexpr double kDefaultPointingUnc = 0.0;
inline constexpr const char* kDefaultFluxColumn = "flux";
inline constexpr const char* kDefaultBackgroundColumn = "bckgrnd";

// The command-line table: the usage text and the options starpaint knows.
const pixcore::ToolUsage& usage_table();
inline constexpr double kMaxPointingUnc = 1e6;  // pixels

// The output selection, the gain and read noise, and the per-image
// pointing draws.
class Process : public pixcore::object {
 public:
  Process();
  pixcore::StringCell model_prefix{kModelPrefix};
  pixcore::StringCell pointless_prefix{kPointlessPrefix};
  pixcore::StringCell ratio_prefix{kRatioPrefix};
  pixcore::StringCell added_prefix{kAddedPrefix};
  pixcore::StringCell sigma_prefix{kSigmaPrefix};
  pixcore::ListElement<double> gain{kGain};
  pixcore::ListElement<double> read_noise{kReadNoise};
  int model = 0, pointless = 0, ratio = 0, added = 0, sigma = 0;
  double draw1 = 0.0, draw2 = 0.0;

  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  // The two pointing draws of the next image, uniform in (-1, 1], from the
  // run's one random stream.
  void GenerateRandom();
};

// Seeds the run's one random stream (pointing draws and noise deviates)
// from the time and the process id.
void SeedRandomStream();

// starfit's PRF table with the two cut-out radii (in PRF samples).
class PRF_ARRAY : public starfit::PRF_ARRAY {
 public:
  PRF_ARRAY();
  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  // Zeroes the samples farther than OuterRadius from the PRF centre,
  // measured to each sample's lower corner.
  void PeelOutside();
  // Zeroes the samples within HoleRadius (inclusive), the same measure.
  void CutOutMiddle();
  const std::vector<double>& Samples(int k) const { return arrays[static_cast<size_t>(k)]; }

  pixcore::ListElement<double> hole_cell{kHoleRadius};
  pixcore::ListElement<double> outer_cell{kOuterRadius};
};

// Fills a parsed table from the PRF map: images, regions, detector size,
// normalisation, then the cut-outs.
void Read_PRF(PRF_ARRAY& table);

// Table positions to 0-based image pixel positions: mode 0 GRF FITS pixels
// through the two-plane record, 1 sky degrees through the image's WCS and
// its SIP applied once, 2 the image's own FITS pixels.
class TwoPlane_Transformation : public pixcore::object {
 public:
  TwoPlane_Transformation(char const** refined_pointing, char const** ra_dec);
  TwoPlane_Transformation(const TwoPlane_Transformation&) = delete;
  TwoPlane_Transformation& operator=(const TwoPlane_Transformation&) = delete;
  ~TwoPlane_Transformation() override;

  void InitializeGRF(char const** grf_descriptor);
  void GetFitsHeader(const char* image_name);
  // 0 and the 0-based position, or 2 when the position cannot be mapped.
  int InverseTransform(double a, double b, double* x, double* y);
  // Sky to the image's FITS pixel position; 2 when off scale.
  int ConvertRADectoXY(double ra, double dec, double* x, double* y);
  int Mode() const { return mode_; }

 private:
  TwoPlaneRecord two_{};
  skyweave::WcsPtr grf_;
  skyweave::WcsPtr image_;
  DistCoeff dist_{};
  int mode_ = 0;
  int refined_pointing_ = 0;
  int has_sip_ = 0;
};

// The source table's columns: indices of HaveColumn, -1 for none.
struct SourceColumns {
  int x = -1, y = -1, flux = -1, background = -1;
  bool x_double = false, y_double = false;
};

SourceColumns ReadInputTable(pixcore::TableInputList& table);

// One table row: position as read, flux and background as floats.
struct SourceRow {
  double x = 0.0, y = 0.0;
  double flux = 0.0, background = 0.0;
  // Painted rows: a finite flux that is not negative at a finite position
  // (a NaN flux or position is skipped, not painted as NaN).
  bool Paintable() const;
};

SourceRow ReadRow(pixcore::TableInputList& table, const SourceColumns& columns, int row);

// One source painted with the PRF.
class PointSource : public pixcore::object {
 public:
  PointSource();
  ~PointSource() override;

  static void SetPRF_Array(PRF_ARRAY* table) { PRF_Array = table; }
  static void Set_TwoPlane_Transformation(TwoPlane_Transformation* t) { MyTwoPlaneTransform = t; }

  void Parse() override;
  // Checks the noise request against the gain, before the first image.
  void CheckNoise(const Process& process);
  void FindConversionFactor(pixcore::File& image_list);
  void Allocate();
  void Initialize(double x, double y, double flux, double background);
  int AcceptImage(const pixcore::FitsImage& image);
  void Add_Pointing_Unc(const Process& process);
  void ComputeImage();
  void Add_Poisson_Noise(const Process& process);
  void AddToImage(int nx, int ny, float* model) const;

  int StampX() const { return psx_; }
  int StampY() const { return psy_; }
  double ConversionFactor() const { return conversion_factor_; }
  const starfit::TwoDPoint& ImagePosition() const { return image_position_; }
  void SetImagePosition(double x, double y) { image_position_ = starfit::TwoDPoint(x, y); }
  const std::vector<double>& Stamp() const { return stamp_; }

  static PRF_ARRAY* PRF_Array;
  static TwoPlane_Transformation* MyTwoPlaneTransform;

  pixcore::ListElement<int> stamp_x_cell{kStampX};
  pixcore::ListElement<int> stamp_y_cell{kStampY};
  pixcore::ListElement<int> noise_cell{kAddNoise};
  pixcore::ListElement<double> pointing_cell{kPointingUnc};

 private:
  int ParseStampSize(pixcore::ListElement<int>& cell, int prf_size, int factor, char axis);

  double scaled_flux_ = 0.0;
  double scaled_background_ = 0.0;
  int add_background_ = 0;
  int psx_ = 0;
  int psy_ = 0;
  starfit::TwoDPoint table_position_{0.0, 0.0};
  starfit::TwoDPoint image_position_{0.0, 0.0};
  double conversion_factor_ = 1.0;
  std::vector<double> stamp_;
};

// List mode: every source into every image of the list.
void ComputeResults(pixcore::TableInputList& table, const SourceColumns& columns,
                    pixcore::File& image_list, pixcore::File& uncertainty_list,
                    bool have_uncertainty, Process& process);
// Template mode: each row alone onto the template.
void ComputeResults(pixcore::TableInputList& table, const SourceColumns& columns,
                    pixcore::FitsInputImage& template_image, Process& process);

// Output names: the prefix and the input's base name; in template mode the
// model prefix, "_", the row with at least four digits, "_" and the base name.
std::string OutputName(const char* prefix, const char* input_name);
std::string TemplateOutputName(const char* prefix, int row, const char* template_name);

// Writes the chosen outputs of one image in the order pointless, ratio,
// model, added, sigma.
void WriteOutputImage(pixcore::FitsInputImage& input, pixcore::FitsInputImage* uncertainty,
                      const std::vector<float>& model, const Process& process, int added);
// The model of one template row.
void WriteOutputImage(pixcore::FitsInputImage& input, const std::vector<float>& model,
                      const Process& process, int row);

int starpaint_main(int argc, char** argv);

}  // namespace starpaint
