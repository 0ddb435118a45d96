// respbuild: a point response function (PRF) estimated from a list of
// stamps, each an image of one isolated star near its centre.
#pragma once

#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class File;
class pixel_chain;
class OutputList;
class TableInputList;
class TableOutputList;
class FitsOutputImage;
class ToolUsage;
}  // namespace pixcore

namespace respbuild {

namespace code {
inline constexpr int kParameterMissing = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kOutOfRange = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kAllocation = pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kOutputOverInput = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
// Exit statuses outside the status words.
inline constexpr int kNoImagesLeft = 11;
inline constexpr int kFitCannotStart = 1;
}  // namespace code

// Flags of bad_image_index (a stamp with any is left out of later steps).
namespace flag {
inline constexpr int kSigmaOutlier = 1;
inline constexpr int kChi2Outlier = 2;
inline constexpr int kCentreBoxOutlier = 8;
inline constexpr int kUnusableStar = 16;  // no box, grid or flux can be placed on it
inline constexpr int kTooManyOutliers = 32;
}  // namespace flag

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImageList[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kPrfFile[];
extern char const* kSigmaFile[];
extern char const* kCoverageFile[];
extern char const* kResampleX[];
extern char const* kResampleY[];
extern char const* kAlpha[];
extern char const* kFluxList[];
extern char const* kFluxColumn[];
extern char const* kStarFile[];
extern char const* kOutlierThreshold[];
extern char const* kMaxNumberOutliers[];
extern char const* kMaxRatioOutliers[];
extern char const* kMinReplacementPixels[];
extern char const* kRejectNaNs[];
extern char const* kMinOutlierOverlap[];
extern char const* kFitSeed[];
extern char const* kStatusList[];
extern char const* kZeroEdge[];
extern char const* kFitStatFile[];
extern char const* kFitX[];
extern char const* kFitY[];
extern char const* kCenterBoxX[];
extern char const* kCenterBoxY[];
extern char const* kPrfX[];
extern char const* kPrfY[];
extern char const* kReflux[];

// The command-line table: the usage text and the options respbuild knows.
const pixcore::ToolUsage& usage_table();

// The descriptors an ImageStack is built from: the image list and its
// fourteen parameter cells.
struct StackDescriptors {
  char const** image_list;
  char const** resample_x;
  char const** resample_y;
  char const** outlier_threshold;
  char const** max_number_outliers;
  char const** max_ratio_outliers;
  char const** alpha;
  char const** min_outlier_overlap;
  char const** zero_edge;
  char const** fit_x;
  char const** fit_y;
  char const** center_box_x;
  char const** center_box_y;
  char const** prf_x;
  char const** prf_y;
};
// respbuild's own descriptors in that order.
const StackDescriptors& stack_descriptors();

// The stamps of the image list with everything known about them: pixels,
// masks, sizes, centres, PRF grids and coverage, fluxes and status flags.
// Every per-stamp member holds one entry per list line; the stamps occupy
// the first image_count entries, in list order, skipping lines rejected at
// load. nan_status is indexed by the list line.
class ImageStack : public pixcore::object {
 public:
  // Empty: no list, no stamps.
  ImageStack();
  // Reads the list, loads every stamp, repairs its NaN pixels or rejects
  // it, and prints "Use %d images out of %d images". `level` is accepted
  // and not kept: every error on the stack is fatal.
  ImageStack(const StackDescriptors& descriptors, short level);
  // The same, then each stamp's flux from the flux table's `column` at the
  // row of its list line, when the table has one row per list line.
  ImageStack(const StackDescriptors& descriptors, pixcore::TableInputList& fluxes, int column,
             short level);
  ImageStack(const ImageStack&) = delete;
  ImageStack& operator=(const ImageStack&) = delete;
  ~ImageStack() override;

  // Reads the fourteen cells, fills in the defaults and refuses values the
  // later steps cannot work with.
  void Parse() override;
  // The twelve echoed cells (PRF_X and PRF_Y are not echoed).
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  // Each usable stamp's centre: its first moments (NaN for a zero sum).
  void ComputeCentroids();
  // Each usable stamp's centre moved by the first moments of its PRF grid.
  void ComputePRFCentroids();

  // Fits every usable stamp's star (position, variance, flux) and writes
  // its row of the fit-statistics table; flags the stamps whose variance
  // or chi2 is out of line. A negative seed fits nothing. False when a
  // stamp's start variance is not positive and finite: the run must end
  // at once with status 1, writing nothing.
  bool FluxPositionFit(int fit_seed, pixcore::TableOutputList& table);
  // Divides every usable stamp by its flux; a stamp whose flux is not
  // positive and finite is flagged unusable instead.
  void Deflux();
  // Sizes and places every usable stamp's grid about its star at `factor`
  // samples per pixel (0: the resample parameters); a star too near an
  // edge, or without a centre, for a grid of 3 samples is left out as
  // unusable.
  void AllocatePRFMemory(int factor);
  // Fills every grid by cubic convolution of its stamp; a sample touching
  // a rejected pixel is uncovered.
  void BicubicPRF();
  // The same with cubic B-spline weights, masks ignored.
  void BicubicSplinePRF();
  // With -d: the grids (selector bit 1) as "prf_<n>.fits" and the coverage
  // (bit 2) as "prf_cov_<n>.fits".
  void WriteIndividualPRF(int selector);
  // Marks the grid samples that stand out among the stamps, offset by
  // offset, and rejects the stamps with too many of them.
  void DetectOutliers();
  // The same with the chain's median test.
  void DetectOutliersChain();
  // Rejects the pixels under the outlying samples, zeroes the edge and
  // repairs the rejected pixels.
  void ProjectOutliers();

  // The PRF, its uncertainty and its coverage: every output pixel the mean,
  // the spread and the covered count of the stamps' samples at its offset.
  void AveragePRF(pixcore::FitsOutputImage& prf_image, pixcore::FitsOutputImage& sigma_image,
                  pixcore::FitsOutputImage& coverage_image);
  // The same with each offset's outliers left out.
  void AveragePRFWithOutliers(pixcore::FitsOutputImage& prf_image,
                              pixcore::FitsOutputImage& sigma_image,
                              pixcore::FitsOutputImage& coverage_image);
  // The PRF at one sample per pixel, summing to 1, when Star_File_Name is
  // given: false when the PRF does not sum to a positive value there, and
  // no star image is written.
  bool WriteStar(const float* pixels, char const** star_file);
  // One line per list line saying what became of its stamp.
  void WriteStatusList(char const** image_list, char const** status_list);
  // The stamps that later steps still use (flag 0 and, after a grid is
  // placed, a grid).
  int UsableCount() const;
  // The lines of the image list as read at load.
  const std::vector<std::string>& ListNames() const { return list_names_; }

  // Sums over pairs of grids that no step reads.
  void FluxFit();
  // Divides every usable grid by its stamp's flux, or its central sum.
  void PRFDeflux();

  // Repairs the NaN pixels of a w x h image in place from the ring of input
  // pixels around each: 0 when every NaN was replaced; 4 when the NaN count
  // reaches Reject_NaNs (mode 1 only); 8 for a NaN in the centre box;
  // -(i + 16) when pixel i finds no value. The pixels change only on 0.
  static int ReplaceNaNs(float* pixels, int w, int h, int mode);

  // Process-wide values shared by every stack and by ReplaceNaNs.
  static int Max_ImageX, Max_ImageY;      // largest stamp, 0 at start
  static int Min_ImageX, Min_ImageY;      // smallest stamp, reset by each stack
  static int Default_BoxX, Default_BoxY;  // centre box, 7 x 7 until Parse
  static int Default_FitX, Default_FitY;  // fit box, 5 x 5 until Parse
  static int registered;                  // the repair's two parameters are in the echo

  char image_name[1026] = "";  // the list line being read

  // The parameter cells.
  pixcore::ListElement<int> PRF_ResampleX_Factor;
  pixcore::ListElement<int> PRF_ResampleY_Factor;
  pixcore::ListElement<double> Alpha;
  pixcore::ListElement<double> Outlier_Threshold;
  pixcore::ListElement<int> Max_Number_Outliers;
  pixcore::ListElement<double> Max_Ratio_Outliers;
  pixcore::ListElement<double> Min_Outlier_Overlap;
  pixcore::ListElement<int> Zero_Edge;
  pixcore::ListElement<int> Fit_X;
  pixcore::ListElement<int> Fit_Y;
  pixcore::ListElement<int> Center_Box_X;
  pixcore::ListElement<int> Center_Box_Y;
  pixcore::ListElement<int> PRF_X;
  pixcore::ListElement<int> PRF_Y;

  int resample_x = 0, resample_y = 0;  // factors of the current grids

  std::vector<std::vector<float>> Data;          // pixels, row after row, NaN-free
  std::vector<std::vector<unsigned char>> Mask;  // 1 usable, 0 rejected as outlier
  std::vector<std::vector<double>> prf;          // the resampled grid, row after row
  std::vector<std::vector<short>> prf_cov;       // 1 covered, 0 outlier or touched
  std::vector<float> fitted_flux;
  int have_flux = 0;  // fitted_flux holds every stamp's flux
  std::vector<int> ImageX, ImageY;
  std::vector<int> prf_x, prf_y;  // grid size in samples (odd)
  std::vector<int> image_prf_offset_x, image_prf_offset_y;
  std::vector<float> X_Center, Y_Center;  // stamp coordinates: pixel k covers [k, k+1)
  std::vector<float> shift_x, shift_y;
  std::vector<int> bad_image_index;  // 0 usable, else the flags of the step that left it out
  std::vector<int> nan_status;       // per list line: ReplaceNaNs at load
  int out_prf_x = 0, out_prf_y = 0;  // the output grid
  int min_prf_x = 0, min_prf_y = 0;
  int image_count = 0;

 private:
  // The cells from their descriptors (none for the empty stack).
  explicit ImageStack(const StackDescriptors* descriptors);
  // Reads the list and loads its stamps: the first constructor's work.
  void Load(char const** image_list);
  // Every per-stamp and per-line array sized to n entries.
  void AllocateArrays(int n);
  // Every line of the open list, each read whole under the list rule,
  // before any stamp is opened.
  std::vector<std::string> ReadNames(pixcore::File& list, int n);
  void LoadStamp(int line, const std::string& name);
  // The -d -vv line of a stamp rejected at load.
  void ReportRejected(int result) const;
  // Parse's steps: a required positive factor, a fit box, a centre box and
  // a least output size.
  int RequiredFactor(pixcore::ListElement<int>& cell, const char* name);
  int FitBox(pixcore::ListElement<int>& cell, const char* absent, const char* name, int fallback);
  int CenterBox(pixcore::ListElement<int>& cell, const char* absent, const char* name,
                int fallback);
  int LeastGridSize(pixcore::ListElement<int>& cell, const char* name);
  // FluxPositionFit for stamp r: false when the start variance fails.
  bool FitStamp(int r, int fit_seed, std::vector<float>& box, pixcore::TableOutputList& table,
                pixcore::pixel_chain& variances, pixcore::pixel_chain& chi2s);
  // Finds the peak in the centre box and cuts the fit box around it: false
  // when either box leaves the stamp.
  bool CutFitBox(int r, std::vector<float>& box, int* px, int* py);
  // Row r of a stamp without a fit.
  void WriteUnfittedRow(int r, pixcore::TableOutputList& table) const;
  // Places stamp n's grid: false when it would have fewer than 3 samples
  // on an axis.
  bool PlaceGrid(int n);
  // Visits stamp n's grid samples in the resampling walk:
  // visit(l, j, m, k, t, s) for sample (l, j) at pixel (m, k), sub-steps
  // (t, s); the first row and column start at the sub-steps (ex, ey).
  template <class Visit>
  void WalkGrid(int n, int ex, int ey, Visit&& visit) const;
  // Fills stamp n's grid with the separable kernel `weight`.
  template <class Kernel>
  void Resample(int n, bool reduce_shifts, bool use_masks, Kernel&& weight);
  // Marks the outliers of every offset with `mark` (values, count, image
  // numbers), then rejects the stamps with too many.
  template <class Mark>
  void MarkOffsets(Mark&& mark);
  void RejectStamps();
  // Stamp n's pixels under its outlying samples rejected; their count.
  int RejectPixels(int n);
  // The output images sized to the output grid, the coverage zeroed.
  void AllocateOutputs(pixcore::FitsOutputImage& prf_image, pixcore::FitsOutputImage& sigma_image,
                       pixcore::FitsOutputImage& coverage_image) const;
  // Whether stamp s has a sample at offset (dx, dy), and its element.
  bool HoldsOffset(size_t s, int dx, int dy, size_t* element) const;

  std::vector<std::string> list_names_;
};

// Opens the flux table and finds its Flux_Column_Name column (default
// "flux"): 0 with the column's index in *column; 1 when no table is named
// or the column is missing.
int ReadInputTable(pixcore::TableInputList& fluxes, int* column);

// The fit's cost of the Gaussian (x, y, s2, flux) on a w x h box (box
// coordinates: pixel k covers [k, k+1)): the sum of squared residuals over
// the sum of the squared model, in single precision.
float func(const float* box, int w, int h, float x, float y, float s2, float flux);

// Simulated annealing of (x, y, s2, flux) from the start values in place
// to the best values met, whose cost goes into *chi2. Seeded once with
// fit_seed (at least 1) or the processor clock. *evaluations, when
// given, receives the number of cost evaluations.
void AnnealFit(const float* box, int w, int h, float* x, float* y, float* s2, float* flux,
               int fit_seed, float* chi2, long* evaluations = nullptr);

// The robust mean and sigma of n values about the closest pair of
// neighbouring distinct values; the values outside the window that holds
// half of them are marked by negating their entry of `indices`. 0; 1 when
// no window is found (nothing marked).
int MeanSigmaSetwithOutlier(const double* values, int n, double x, double* mean, double* sigma,
                            int* indices);

// 1 when any of the n values is NaN, else 0.
int have_NaNs(const float* values, int n);

// The status-list sentence of list line `line` (0-based) naming `name`:
// the reason its stamp was rejected at load (nan_status), or what the
// later steps made of it (flag, for a loaded stamp).
std::string status_sentence(int line, const char* name, int nan_status, int flag);

int respbuild_main(int argc, char** argv);

}  // namespace respbuild
