// The frame geometry of a point-source fit: the grid reference frame (GRF),
// one two-plane record per frame of the image list between the frame (with
// its SIP distortion) and the GRF, and the ratio of frame to GRF pixel size.
//
// Conventions: frame positions are internal 0-based pixel coordinates
// (pixel k covers [k, k + 1)); GRF positions are FITS pixel coordinates of
// the GRF (internal + 0.5), the convention sources are held in.
//
// Records. A two-plane record owns its sky-route WCS clones by its own
// address, so all records are allocated once, at construction, and never
// copied or moved; frame slot k (the k-th frame accepted for the current
// detection) points at the record of its frame.
#pragma once

#include <memory>

#include "pixcore/error_codes.h"
#include "pixcore/object.h"
#include "support/common/wcstools.h"
#include "support/twoplane/twoplane.h"
#include "support/twoplane/wcs_clone.h"

namespace pixcore {
class File;
}

namespace starfit {

namespace geometry_code {
inline constexpr int kMemory =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kNoGrf = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_MISSING;
inline constexpr int kHeader = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::READ_FAILED;
inline constexpr int kZeroPixelSize = pixcore::fn::IMAGE_SETUP | pixcore::msg::ZERO_VALUE;
inline constexpr int kProjection =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::PROJECTION_NOT_IMPLEMENTED;
inline constexpr int kFrameNumber = pixcore::fn::IMAGE_SETUP | pixcore::msg::BEYOND_LAST_ITEM;
inline constexpr int kReferencePixel =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr double kMaxReferencePixel = 1e9;
}  // namespace geometry_code

// Owner of a copy made by wcs_clone.
struct WcsCloneDeleter {
  void operator()(WorldCoor* w) const { wcs_clone_free(w); }
};
using WcsClonePtr = std::unique_ptr<WorldCoor, WcsCloneDeleter>;

class TwoPlane_Transformation : public pixcore::object {
 public:
  // Room for `max_images` frames (the image list's lines plus the marginal
  // frames). The refined-pointing flag is 1 when the descriptor's option is
  // on the command line, else the integer of its namelist key (0 absent).
  TwoPlane_Transformation(char const** refined_pointing, int max_images);
  TwoPlane_Transformation(const TwoPlane_Transformation&) = delete;
  TwoPlane_Transformation& operator=(const TwoPlane_Transformation&) = delete;
  ~TwoPlane_Transformation() override;

  // The GRF from the file the descriptor names: ".fits" (its primary
  // header) or ".tbl" (a GRF table); the extension test is case-sensitive.
  void InitializeGRF(char const** grf_descriptor);
  // The pixel ratios from the first frame of the image list.
  void ComputePixelRatio(pixcore::File& image_list);
  // The ratios from a frame's record: 0, or 1 when the frame has a zero
  // increment (ratios unchanged).
  int ComputePixelRatio(const WorldCoor* frame);
  // Sets frame n's record up on its first use (header of `path`) and
  // points frame slot k at it.
  void GetFitsHeader(const char* path, int k, int n);
  void GetFitsHeader(pixcore::object& image, int k, int n);

  // Frame slot k: frame position -> GRF position, and back. 0 on success,
  // 1 when the point cannot be projected (a status line is printed).
  int DirectTransform(double x, double y, double* gx, double* gy, int k);
  int InverseTransform(double gx, double gy, double* x, double* y, int k);

  // Signed frame increment over GRF increment per axis, and 1 / ratio.
  double PixelRatioX() const { return ratio_x_; }
  double PixelRatioY() const { return ratio_y_; }
  double InversePixelRatioX() const { return inverse_x_; }
  double InversePixelRatioY() const { return inverse_y_; }
  const WorldCoor* GRF() const { return grf_.get(); }
  // A GRF record of its own for a caller that outlives this object (the
  // point-source table's sky coordinates); null when the copy fails.
  WcsClonePtr CopyGRF() const { return WcsClonePtr(wcs_clone(grf_.get())); }
  const TwoPlaneRecord* SlotRecord(int k) const { return slots_[k]; }
  int MaxImages() const { return max_images_; }
  int RefinedPointing() const { return refined_pointing_; }

 private:
  void ReadFitsGRF(const char* path);
  void ReadTableGRF(const char* path);
  void CheckProjection(int k);

  double ratio_x_ = 0.0;
  double ratio_y_ = 0.0;
  double inverse_x_ = 0.0;
  double inverse_y_ = 0.0;
  int max_images_;
  std::unique_ptr<TwoPlaneRecord*[]> slots_;
  std::unique_ptr<TwoPlaneRecord[]> records_;
  skyweave::WcsPtr grf_;
  int refined_pointing_ = 0;
};

}  // namespace starfit
