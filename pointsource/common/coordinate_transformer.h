// The point transformer of the point-source support tools: finds a point
// given on the sky, in GRF pixels or in an image's own pixels in the pixel
// grid of each image of a list.
//
// One design in two variants. The all-images variant (built with an image
// count) sets every image of the list up once and keeps it for the whole
// run; each per-image call takes the image's 0-based index. The one-image
// variant (built without one) holds one image at a time: each GetFitsHeader
// replaces the previous image, and the index of every call is 0.
//
// SIP is applied once, by our own distort/undistort: every world-coordinate
// record made here has libwcs' own distortion off.
#pragma once

#include <memory>

#include "libsrc/distort/distort.h"
#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "support/common/wcstools.h"
#include "support/twoplane/twoplane.h"

namespace pixcore {
class File;
}

namespace pointsource {

namespace transformer_code {
inline constexpr int kTypeMissing = pixcore::fn::PARAMETER_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kTypeUnknown = pixcore::fn::PARAMETER_PARSE | pixcore::msg::UNKNOWN_CHOICE;
inline constexpr int kNoGrf = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::VALUE_MISSING;
inline constexpr int kHeader = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::READ_FAILED;
inline constexpr int kProjection =
    pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::PROJECTION_NOT_IMPLEMENTED;
}  // namespace transformer_code

// Transform results.
inline constexpr int kPointMapped = 0;
inline constexpr int kPointUnmappable = 2;

class CoordinateTransformer : public pixcore::object {
 public:
  enum class Kind { kSkyToPlane, kPlaneToPlane, kNoTransform };

  // All-images variant: room for `image_count` images.
  CoordinateTransformer(char const** refined_pointing, char const** type, int image_count);
  // One-image variant.
  CoordinateTransformer(char const** refined_pointing, char const** type);
  CoordinateTransformer(const CoordinateTransformer&) = delete;
  CoordinateTransformer& operator=(const CoordinateTransformer&) = delete;
  ~CoordinateTransformer() override;

  // The GRF from the file the descriptor names (".fits": its primary header
  // with its own SIP; ".tbl": a GRF table); PlaneToPlane only.
  void InitializeGRF(char const** grf_descriptor);
  // All-images variant: image i is line i + 1 of the open image list.
  void GetFitsHeader(pixcore::File& image_list);
  // One-image variant: sets the named image up in place of the last one.
  void GetFitsHeader(const char* image_name);

  // The point (sky degrees, GRF FITS pixels or the image's FITS pixels, by
  // the type) as a 0-based pixel position of image i (pixel k covers
  // [k, k + 1)). kPointUnmappable when it cannot be mapped.
  int Transform(double x, double y, double* out_x, double* out_y, int i = 0);
  // Sky to the FITS pixel position of image i; an off-scale point gives
  // kPointUnmappable and NaN outputs.
  int ConvertRADectoXY(double ra, double dec, double* x, double* y, int i = 0);
  // GRF FITS pixel position to the sky. Returns 0.
  int ConvertXYtoRADec(double x, double y, double* ra, double* dec);

  Kind type() const { return kind_; }
  int RefinedPointing() const { return refined_pointing_; }

 private:
  // What one image needs: its world-coordinate record and SIP (SkyToPlane)
  // or its two-plane record with the GRF (PlaneToPlane). A two-plane record
  // owns its WCS clones by its own address, so slots never move.
  struct ImageSlot {
    skyweave::WcsPtr wcs;
    DistCoeff dist{};
    int has_sip = 0;
    TwoPlaneRecord two{};
    ImageSlot() { two.initialised = 0; }
    ~ImageSlot() { Release_TwoPlane(&two); }
  };

  void ReadType(char const** type);
  void ReadFitsGRF(const char* path);
  void ReadTableGRF(const char* path);
  void SetUpImage(const char* path, ImageSlot* slot);

  Kind kind_ = Kind::kNoTransform;
  int refined_pointing_ = 0;
  int image_count_ = 1;
  std::unique_ptr<ImageSlot[]> slots_;
  skyweave::WcsPtr grf_;
  DistCoeff grf_dist_{};
  int grf_has_sip_ = 0;
};

}  // namespace pointsource
