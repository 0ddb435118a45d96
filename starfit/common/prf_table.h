// The PRF table: one or more oversampled point response functions (PRFs)
// of one size, the detector regions in which each applies, the resample
// factors, optional variance PRFs and per-PRF noise figures.
//
// Sample geometry. A PRF has sx x sy samples, row-major with x fastest
// (sample (x, y) is element y*sx + x); R consecutive samples along an axis
// span one detector pixel (R = the resample factor of that axis). The
// centre sample is (sx/2, sy/2) in integer division. The centre grid holds
// the samples on the centre sample's sub-pixel phase: x = sx/2 (mod Rx) and
// y = sy/2 (mod Ry), one per detector pixel. Normalisation and the noise
// figures use only the centre grid.
//
// Regions. A region is a rectangle of detector pixels in 0-based internal
// coordinates (pixel k covers [k, k+1)). A lookup clamps the position into
// the detector (below 0: 0; above size - 1: (size - 1) * 0.999) and takes
// the first PRF, in number order, one of whose rectangles holds it.
//
// The same class serves the programs that paint sources with a PRF: such a
// table derives from this one, adds its own parameter cells through the
// virtual Parse and echo (ParseResampleFactors reads the two factors), and
// cuts its normalised samples with its own operations on `arrays`; it uses
// neither the variance PRFs nor the PSF integration.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pixcore/chains.h"
#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class FitsInputImage;
}

namespace starfit {

namespace prf_code {
inline constexpr int kFactorMissing = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kFactorNotPositive =
    pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kMemory = pixcore::fn::IMAGE_COPYDATA | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kVarianceCount = pixcore::fn::IMAGE_ALLOCATE | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kSizeMismatch = pixcore::fn::IMAGE_COPYDATA | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kBadImage =  // variance too big; PSF that cannot be normalised
    pixcore::fn::IMAGE_COPYDATA | pixcore::msg::BEYOND_LAST_ITEM;
inline constexpr int kPrfNumber = pixcore::fn::IMAGE_COPYDATA | pixcore::msg::VALUE_OUT_OF_RANGE;
}  // namespace prf_code

// The largest resample factor taken (samples per frame pixel on an axis).
inline constexpr int kMaxResampleFactor = 65536;

class PRF_ARRAY : public pixcore::object {
 public:
  // The three descriptors of PRF_ResampleX_Factor, PRF_ResampleY_Factor and
  // Normalization_Radius; errors against the table follow `level`.
  PRF_ARRAY(char const** resample_x, char const** resample_y, char const** radius, short level);
  PRF_ARRAY(const PRF_ARRAY&) = delete;
  PRF_ARRAY& operator=(const PRF_ARRAY&) = delete;
  ~PRF_ARRAY() override;

  // The resample factors (each required and at least 1) and the optional
  // normalisation radius, namelist first, then the command line.
  void Parse() override;
  // The two factor cells (int) and the radius cell (double).
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  int getX() const { return sx_; }
  int getY() const { return sy_; }
  void setPRFSize(int nx, int ny);
  int getRESCALE_X() const { return resample_x_cell.value; }
  int getRESCALE_Y() const { return resample_y_cell.value; }
  // Number of PRFs; whether variance PRFs are loaded.
  int getNumber() const { return count_; }
  int HaveVariance() const { return have_variance_; }

  // n PRFs: room for their samples and regions, noise figures unset (-1).
  void CreateArray(int n);
  // Variance PRFs for the n PRFs (n must equal the PRF count).
  void CreateSigmaArray(int n);
  // PRF k from a read image: its float pixels as doubles. The first PRF's
  // size becomes the table's; a later one of another size is refused.
  void AddPRF(pixcore::FitsInputImage& image, int k);
  // Variance PRF k: the square of the uncertainty image, centred on the PRF
  // and padded with 0; an image larger than the PRF is refused.
  void AddSigmaPRF(pixcore::FitsInputImage& image, int k);
  // PRF k integrated from a PSF image oversampled by the resample factors
  // (after the PSF is normalised to a sum of 1, in single precision): sample
  // (l, i) of the (2*(nx/2 - Rx/2) + 1) x (2*(ny/2 - Ry/2) + 1) PRF is the
  // sum of the Rx x Ry PSF block of columns m .. m + Rx - 1, m = nx/2 - sx/2
  // - Rx/2 + l, and rows likewise; pixels outside the PSF count as 0. The
  // PSF keeps its orientation: a PSF given as the frames see it gives a PRF
  // as the frames see it.
  void AddPSF(pixcore::FitsInputImage& image, int k);
  // Appends to PRF k's regions the nx x ny detector pixels whose first
  // column and row are x0 and y0 (0-based): x in [x0, x0 + nx), y in
  // [y0, y0 + ny). k must lie in 0 .. count - 1.
  void AddBox(int k, int nx, int ny, int x0, int y0);
  // The detector size for clamping (one size for every table of the run).
  void setImageSize(int nx, int ny);
  // Divides every PRF by the sum of its centre-grid samples strictly within
  // Normalization_Radius of its centre (every sample without a radius),
  // when that sum is positive.
  void Normalize();

  // Lookups at a detector position (internal pixel coordinates); the table
  // must be loaded. The PRF's samples, or null where no PRF applies.
  double* getArray(double x, double y);
  // Its variance samples, or null (no variance PRFs, or no PRF there).
  double* getSigmaArray(double x, double y);
  // Noise figures of the PRF there, computed for every PRF on first need;
  // 1 where no PRF applies. The stored noise pixels are 1 / (centre
  // sample); the printed line shows them beside 1/sqrt(sum of the squared
  // centre-grid samples). The signal-to-noise models are defined on the
  // stored value.
  double getNoisePixels(double x, double y);
  int getNoiseBoxX(double x, double y);
  int getNoiseBoxY(double x, double y);

  pixcore::ListElement<int> resample_x_cell;
  pixcore::ListElement<int> resample_y_cell;
  pixcore::ListElement<double> radius_cell;

 protected:
  // Reads and checks the two resample factors.
  void ParseResampleFactors();
  // Index of the PRF that applies at (x, y), -1 for none.
  int Find(double x, double y) const;
  // Whether the table holds its PRFs (CreateArray was called).
  bool Loaded() const { return created_; }
  void computeNoisePixels();
  void computeNoiseBoxX();
  void computeNoiseBoxY();
  // Runs `fill`; when it runs out of memory, reports `message` and
  // returns false.
  bool Allocate(const char* message, const std::function<void()>& fill);

  int sx_ = 0;
  int sy_ = 0;
  int rx_ = 1;
  double rx_inverse_ = 1.0;
  int ry_ = 1;
  double ry_inverse_ = 1.0;
  int count_ = 1;
  bool created_ = false;
  int have_variance_ = 0;
  std::unique_ptr<pixcore::box[]> boxes;          // one chain head per PRF
  std::vector<std::vector<double>> arrays;        // sx*sy samples per PRF
  std::vector<std::vector<double>> sigma_arrays;  // the same, with variance PRFs
  std::vector<double> noise_pixels;
  std::vector<int> noise_box_x;
  std::vector<int> noise_box_y;
};

}  // namespace starfit
