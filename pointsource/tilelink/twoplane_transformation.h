// tilelink's frame transformer: the grid reference frame (GRF), one
// two-plane record per frame of the image list (the frame with its SIP
// distortion as plane 1, the GRF as plane 2) and the edge margin. It
// answers one question: does a GRF position fall in frame k, at least
// N_Edge pixels inside its borders? (starfit has a class of the same name
// for its fitting geometry; this one is tilelink's own.)
//
// Conventions: GRF positions are FITS pixel coordinates of the GRF (pixel
// k centred on k); frame positions given back are internal 0-based ones
// (pixel k covers [k, k + 1)).
//
// Records. A two-plane record may own WCS clones by its own address, so
// the records are allocated once, at construction, and never moved.
#pragma once

#include <memory>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "support/common/wcstools.h"
#include "support/twoplane/twoplane.h"

namespace tilelink {

namespace geometry_code {
inline constexpr int kMemory =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kNoGrf = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_MISSING;
inline constexpr int kHeader = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::READ_FAILED;
inline constexpr int kUnprojected =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kProjection =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::PROJECTION_NOT_IMPLEMENTED;
inline constexpr int kEdgeTooBig = pixcore::fn::FIT_SETUP | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kZeroPixelSize = pixcore::fn::IMAGE_SETUP | pixcore::msg::ZERO_VALUE;
// Function 0x46 has no name in the code table; the log shows its number.
inline constexpr int kTnxPos = 0x46 << 16;
}  // namespace geometry_code

// What a frame's set-up leaves for the per-position tests: where the frame
// can hold GRF positions at all (the GRF bounding box of its border,
// widened by two frame pixels; valid only when every border point could be
// carried to the GRF) and its projection's kind.
struct FrameBox {
  double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;
  bool valid = false;
  bool supported = false;  // TAN, SIN or TNX
  bool tnx = false;
  bool Holds(double x, double y) const {
    return x >= x_min && x <= x_max && y >= y_min && y <= y_max;
  }
};

class TwoPlane_Transformation : public pixcore::object {
 public:
  static constexpr int kMaxEdge = 1000;

  // Room for `count` frames. The refined-pointing and user-input switches
  // are 1 when their option stands bare on the command line, else the int
  // of their namelist key (0 when absent); the user input goes to
  // USER_INPUT, and a negative one ends the run.
  TwoPlane_Transformation(char const** edge, char const** refined, char const** user_input,
                          int count);
  TwoPlane_Transformation(const TwoPlane_Transformation&) = delete;
  TwoPlane_Transformation& operator=(const TwoPlane_Transformation&) = delete;
  ~TwoPlane_Transformation() override;

  // N_Edge from the namelist, then the command line; 0 when not given.
  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  // The GRF from the file the descriptor names: ".fits" (its primary
  // header) or ".tbl" (a GRF table, its CTYPEs not read); the extension
  // test is case-sensitive.
  void InitializeGRF(char const** grf_descriptor);
  // The GRF from the primary header of the FITS file `path`.
  void InitializeGRF(char* path);
  // 1 when the frame record has a zero increment; a GRF with one ends the
  // run; otherwise 0.
  int ComputePixelRatio(const WorldCoor* frame);
  // Sets record k up from the header of frame `path`.
  void GetFitsHeader(char* path, int k);

  // GRF FITS position -> internal position in frame k: 0; 1 when the
  // position cannot be carried into the frame (not in it; the status line
  // is printed with -v).
  int InverseTransform(double x, double y, double* fx, double* fy, int k);
  // Internal position in frame k -> GRF FITS position: 0 (failures end
  // the run).
  int DirectTransform(double fx, double fy, double* x, double* y, int k);
  // 1 when the pixel holding the position, (floor fx, floor fy), lies at
  // least N_Edge pixels inside frame k: N_Edge <= ix <= NAXIS1 - 1 - N_Edge
  // and likewise for y; else 0.
  int AcceptImage(double x, double y, int k);

  int Edge() const { return n_edge_; }
  int RefinedPointing() const { return refined_pointing_; }
  const TwoPlaneRecord& Record(int k) const { return records_[k]; }
  const FrameBox& Box(int k) const { return boxes_[k]; }
  // Test hook: false makes AcceptImage transform every position, as
  // without the box pre-test.
  void set_box_pretest(bool on) { box_pretest_ = on; }

 private:
  void ReadFitsGRF(const char* path, bool name_file);
  void CheckProjection(int k);
  void ComputeBox(int k);
  bool SetUp(int k) const;

  std::unique_ptr<pixcore::ListElement<int>> edge_cell_;
  int n_edge_ = 0;
  int refined_pointing_ = 0;
  std::unique_ptr<TwoPlaneRecord[]> records_;
  skyweave::WcsPtr grf_;
  int count_;
  std::unique_ptr<FrameBox[]> boxes_;
  bool box_pretest_ = true;
};

}  // namespace tilelink
