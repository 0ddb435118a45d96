// One fitted source and the chain of the sources of one detection.
//
// A source holds its position in the grid reference frame (GRF, FITS pixel
// coordinates) and, per selected frame slot, its frame position, its
// fitting area (FitX x FitY frame pixels around the pixel that held its
// starting position), the map from that area to the frame's useful pixels,
// its model image with a backup, optional PRF-variance and derivative
// images, and the allowed regions of its frame positions (`border`).
//
// Storage: every per-frame image is one block of slots x FitX x FitY
// doubles, slot by slot, each area row by row, x fastest. Images cover the
// N_Images selected slots, maps and frame positions MAX_N_Images slots.
// Everything is allocated with the chain; moves, undos and model images
// reuse it.
//
// The PRF table and the frame geometry are class-wide, set once by the run.
#pragma once

#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/object.h"
#include "starfit/border.h"
#include "starfit/common/two_d_point.h"

namespace starfit {

class PRF_ARRAY;
class TwoPlane_Transformation;

namespace source_code {
inline constexpr int kSetUp = pixcore::fn::FIT_SETUP | pixcore::msg::NOT_POSITIVE;
inline constexpr int kZeroRatio = pixcore::fn::FIT_SETUP | pixcore::msg::VALUE_MISSING;
inline constexpr int kMemory = pixcore::fn::FIT_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kDerivativeMemory =
    pixcore::fn::IMAGE_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kNotProjected =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kNoPrf = pixcore::fn::IMAGE_SETDATA | pixcore::msg::VALUE_MISSING;
}  // namespace source_code

// Below this many frame pixels of leeway between the fitting area and the
// PRF's extent, the fitting area is reduced.
inline constexpr double MIN_LEEWAY_X = 1.0;
inline constexpr double MIN_LEEWAY_Y = 1.0;

class PointSource : public pixcore::object {
 public:
  PointSource();
  // An unlinked copy of s: sizes, border (shared), positions, flux, chi2,
  // identifiers, deblend string, pixel maps and frame positions.
  PointSource(const PointSource& s);
  PointSource& operator=(const PointSource&) = delete;
  ~PointSource() override;

  static void SetPRF_Array(PRF_ARRAY* prf) { PRF_Array = prf; }
  static void Set_TwoPlane_Transformation(TwoPlane_Transformation* t) { MyTwoPlaneTransform = t; }
  static PRF_ARRAY* PRF_Array;
  static TwoPlane_Transformation* MyTwoPlaneTransform;

  // The copy of s onto this source (its arrays released before), the
  // excluded-frame count and starting-flux statistics included.
  void Initialize(const PointSource& s);
  // Position (GRF) and fitting-area size fx x fy in GRF pixels, converted
  // to frame pixels unless the global size is set.
  void Initialize(double x, double y, double fx, double fy);
  // Position only: the global fitting-area size.
  void Initialize(double x, double y);

  void Allocate();
  void LimitedAllocate();
  void DeAllocate();
  void AllocateAll();
  void LimitedAllocateAll();
  void DeleteTheTrail();
  void DeleteAll();

  // Placement in frame slot i of an nx x ny frame, for the whole chain:
  // nonzero when some source lies N_EDGE pixels or more inside the frame.
  int AcceptImage(int nx, int ny, int i);
  void SetLocalPositions();
  // A dithered copy of s; 0, or 1 when no allowed position was found.
  int DitherInitialize(const PointSource& s, int deblend);

  // Moves (GRF); 0 when done, 1 when some frame refuses the new position.
  int ChangePosition(const TwoDPoint& p, double a, double b);
  int Change(const TwoDPoint& p, double f);
  int ChangePosition(double x0, double y0, double c);
  int ChangePositionPerpendicular(const TwoDPoint& p, double f, int side);
  int ChangeFlux(double a, double b);
  int ChangeFlux(double a, double b, double c);
  void UndoPositionChange(int restore_images);
  void UndoFluxChange(int restore_images);
  void UpdatePosition(TwoDPoint& q, int n) const;
  void RefluxImage(int backup);

  void ComputeImage(int backup);
  void ComputeImageDerivatives();
  void NormalizeAllFluxes();
  // The chain's indices by decreasing truncated per-source chi-square.
  void Order(int* order);

  void SetPassiveDeblending();
  void SetActiveDeblending();
  void UnsetActiveDeblending();
  void SetOutsideDeblending();
  void CheckDeblendStatus();
  // One detection-map line per source appended to `out`.
  void Write_OutTilelink(std::string& out, const char* image_list) const;

  // Number of sources from this one to the end of the chain.
  int ChainLength() const;
  int AreaSize() const { return FitX * FitY; }
  double* Image(int slot) { return &PSImage[static_cast<size_t>(slot) * AreaSize()]; }
  const double* Image(int slot) const { return &PSImage[static_cast<size_t>(slot) * AreaSize()]; }
  const double* Sigma(int slot) const { return &PRFSigma[static_cast<size_t>(slot) * AreaSize()]; }
  const int* Map(int slot) const { return &PS2FitMap[static_cast<size_t>(slot) * AreaSize()]; }
  int* Map(int slot) { return &PS2FitMap[static_cast<size_t>(slot) * AreaSize()]; }

  PointSource* next = nullptr;
  double cross_uncertainty = 0.0;
  double flux = 0.0;
  double previous_flux = 0.0;
  int FitX = 0;
  int FitY = 0;
  int detection_id = 0;
  int tile = 0;
  int excluded_frames = 0;
  int estimate_count = 0;
  int positive_count = 0;
  double sum_of_maxima = 0.0;
  std::string deblend = "N";
  std::string saved_deblend;
  double ps_chi2 = 0.0;
  TwoDPoint position{0.0, 0.0};
  TwoDPoint previous_position{0.0, 0.0};
  std::vector<TwoDPoint> LocalPS;
  border* Array_border = nullptr;
  std::vector<double> PSImageXDerivative;
  std::vector<double> PSImageYDerivative;
  std::vector<double> PSImage;
  std::vector<double> PRFSigma;
  std::vector<double> backupPSImage;
  std::vector<double> backupPRFSigma;
  std::vector<int> PS2FitMap;

 private:
  void CopyFrom(const PointSource& s, bool statistics);
  void ShareBorder(border* b);
  void ClampToPrf();
  void BackUpImages();
  void RestoreImages();
  // Frame positions of GRF position g in every slot into `trial_`; false
  // at the first slot that refuses it.
  bool TryPosition(const TwoDPoint& g);
  TwoDPoint ToFrame(const TwoDPoint& g, int i) const;
  TwoDPoint ToGrf(const TwoDPoint& f, int i) const;

  std::vector<TwoDPoint> trial_;
};

}  // namespace starfit
