#include "pointsource/tilelink/twoplane_transformation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pointsource/tilelink/tilelink.h"
#include "starfit/common/grf_table.h"
#include "support/geometry/frame_header.h"
#include "support/header/redefine_pointing.h"

namespace tilelink {

using namespace geometry_code;

namespace {

bool is_code(const char* proj, const char* code) { return std::strcmp(proj, code) == 0; }

// A presence switch: 1 when "-option" stands on the command line, else the
// namelist value of its key (0 when absent).
int read_switch(pixcore::object& owner, char const** descriptor) {
  int value = 0;
  owner.CheckCommandLineOption(&value, const_cast<char*>(descriptor[1]));
  if (value) return 1;
  pixcore::ListElement<int> cell(descriptor);
  if (pixcore::object::Buffer) cell.parse_namelist(pixcore::object::Buffer, &owner);
  cell.get_value(&value);
  return value;
}

// Border points of a frame are taken at most this many frame pixels apart
// for its GRF box; SIP bends a border by far less than the box's margin
// between two of them.
constexpr int kBorderStep = 4;
constexpr double kBoxMarginPx = 2.0;
constexpr int kMaxBoxAxis = 1 << 20;

}  // namespace

TwoPlane_Transformation::TwoPlane_Transformation(char const** edge, char const** refined,
                                                 char const** user_input, int count)
    : edge_cell_(new pixcore::ListElement<int>(edge)), count_(count > 0 ? count : 0) {
  const std::size_t n = static_cast<std::size_t>(count_);
  records_.reset(new (std::nothrow) TwoPlaneRecord[n > 0 ? n : 1]());
  boxes_.reset(new (std::nothrow) FrameBox[n > 0 ? n : 1]());
  if (!records_ || !boxes_) {
    Stat.PrintErrorMessage(this, "memory allocation failed for MyTwoPlane", kMemory);
    return;
  }
  refined_pointing_ = read_switch(*this, refined);
  USER_INPUT = read_switch(*this, user_input);
  if (USER_INPUT < 0) {
    Stat.PrintErrorMessage(this, "User_Input should not be negative", code::kNegativeUser);
  }
}

TwoPlane_Transformation::~TwoPlane_Transformation() {
  for (int k = 0; k < count_ && records_; ++k) Release_TwoPlane(&records_[k]);
}

void TwoPlane_Transformation::Parse() {
  n_edge_ = 0;
  edge_cell_->Parse(this);
  if (edge_cell_->have_value) {
    n_edge_ = edge_cell_->value;
    Stat.PrintMessage(this, "the N_Edge is set at ", n_edge_);
    if (n_edge_ > kMaxEdge) Stat.PrintErrorMessage(this, "N_Edge is way too big", kEdgeTooBig);
    // A negative margin would widen every frame beyond its pixels (and
    // overflow the limits it is taken from).
    if (n_edge_ < 0) Stat.PrintErrorMessage(this, "N_Edge should not be negative", kEdgeTooBig);
    return;
  }
  Stat.PrintMessage(this, "N_Edge is not given , using the default", 0);
  edge_cell_->set_value(0);
}

void TwoPlane_Transformation::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(edge_cell_.get(), pixcore::kTypeInt);
}

void TwoPlane_Transformation::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void TwoPlane_Transformation::InitializeGRF(char const** grf_descriptor) {
  pixcore::StringCell cell(grf_descriptor);
  cell.Parse(this);
  if (!cell.have_value) {
    Stat.PrintErrorMessage(this, "missing wcs_filename for radec", kNoGrf);
    return;
  }
  const std::string type = starfit::grf_file_type(cell.value);
  if (type == "fits") {
    ReadFitsGRF(cell.value, false);
  } else if (type == "tbl") {
    bool opened = false;
    grf_ = starfit::read_grf_table(cell.value, false, &opened);
    if (opened && !grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", kHeader);
  } else {
    Stat.PrintErrorMessage(this, "unrecognized file type for GRF file", cell.value, kHeader);
  }
}

void TwoPlane_Transformation::InitializeGRF(char* path) { ReadFitsGRF(path, true); }

// Only the path form names the file in its header-read error.
void TwoPlane_Transformation::ReadFitsGRF(const char* path, bool name_file) {
  std::string header;
  if (geom_header_text(path, &header) != 0) {
    if (name_file) {
      Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
    } else {
      Stat.PrintErrorMessage(this, "error reading fitsheader", kHeader);
    }
    return;
  }
  grf_ = geom_frame_wcs(header);
  if (!grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", kHeader);
}

int TwoPlane_Transformation::ComputePixelRatio(const WorldCoor* frame) {
  if (frame->xinc == 0.0 || frame->yinc == 0.0) return 1;
  if (grf_->xinc == 0.0 || grf_->yinc == 0.0) {
    Stat.PrintErrorMessage(this, "GRF has zero pixel size", kZeroPixelSize);
  }
  return 0;
}

void TwoPlane_Transformation::GetFitsHeader(char* path, int k) {
  assert(k >= 0 && k < count_);
  std::string header;
  if (geom_header_text(path, &header) != 0) {
    Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
    return;
  }
  // A frame without refined keywords keeps its pointing; the library names it.
  if (refined_pointing_) redefine_pointing(header.data(), 1);
  skyweave::WcsPtr frame = geom_frame_wcs(header);
  // A record that cannot be set up would answer every position wrongly.
  if (!frame || Initialize_TwoPlane_FirstDistort(&records_[k], header.c_str(), grf_.get()) != 0) {
    Stat.PrintErrorMessage(this, "error initializing wcsin", path, kHeader);
    return;
  }
  ComputeBox(k);
}

// The GRF box of frame k's border (FITS 0.5 .. NAXIS + 0.5 on both axes),
// widened by kBoxMarginPx frame pixels; left invalid when a border point
// cannot be carried to the GRF or the scales are unusable.
void TwoPlane_Transformation::ComputeBox(int k) {
  const TwoPlaneRecord& record = records_[k];
  FrameBox box;
  box.tnx = is_code(record.proj1, "TNX");
  box.supported = box.tnx || is_code(record.proj1, "TAN") || is_code(record.proj1, "SIN");
  box.x_min = box.y_min = HUGE_VAL;
  box.x_max = box.y_max = -HUGE_VAL;
  const int nx = record.nx[0], ny = record.ny[0];
  // A frame larger than any detector gets no box: every position then takes
  // the full test, and its border is not walked point by point.
  if (nx > kMaxBoxAxis || ny > kMaxBoxAxis) {
    boxes_[k] = FrameBox{0.0, 0.0, 0.0, 0.0, false, box.supported, box.tnx};
    return;
  }
  const int steps_x = std::max(1, (nx + kBorderStep - 1) / kBorderStep);
  const int steps_y = std::max(1, (ny + kBorderStep - 1) / kBorderStep);
  auto add = [&](double fx, double fy) {
    double gx = 0.0, gy = 0.0;
    if (plane1_to_plane2_transform(fx, fy, &gx, &gy, &record) == kTwoPlaneUnmappable ||
        !std::isfinite(gx) || !std::isfinite(gy)) {
      return false;
    }
    box.x_min = std::min(box.x_min, gx);
    box.x_max = std::max(box.x_max, gx);
    box.y_min = std::min(box.y_min, gy);
    box.y_max = std::max(box.y_max, gy);
    return true;
  };
  bool mapped = true;
  for (int i = 0; i <= steps_x && mapped; ++i) {
    const double fx = 0.5 + static_cast<double>(nx) * i / steps_x;
    mapped = add(fx, 0.5) && add(fx, ny + 0.5);
  }
  for (int j = 0; j <= steps_y && mapped; ++j) {
    const double fy = 0.5 + static_cast<double>(ny) * j / steps_y;
    mapped = add(0.5, fy) && add(nx + 0.5, fy);
  }
  const double frame_px = std::max(std::fabs(record.inc1[0]), std::fabs(record.inc1[1]));
  const double grf_px = std::min(std::fabs(record.inc2[0]), std::fabs(record.inc2[1]));
  const double margin = kBoxMarginPx * frame_px / grf_px;
  if (!mapped || !(grf_px > 0.0) || !std::isfinite(margin)) {
    boxes_[k] = FrameBox{0.0, 0.0, 0.0, 0.0, false, box.supported, box.tnx};
    return;
  }
  box.x_min -= margin;
  box.x_max += margin;
  box.y_min -= margin;
  box.y_max += margin;
  box.valid = true;
  boxes_[k] = box;
}

bool TwoPlane_Transformation::SetUp(int k) const {
  return k >= 0 && k < count_ && records_[k].initialised == 1;
}

void TwoPlane_Transformation::CheckProjection(int k) {
  if (!boxes_[k].supported) {
    Stat.PrintErrorMessage(this, "only TNX, TAN and SIN are implemented", kProjection);
  }
}

int TwoPlane_Transformation::InverseTransform(double x, double y, double* fx, double* fy, int k) {
  assert(SetUp(k));
  if (!SetUp(k)) return 1;
  CheckProjection(k);
  const int status = plane2_to_plane1_transform(x, y, fx, fy, &records_[k]);
  if (status == kTwoPlaneUnmappable) {
    if (Stat.verbose) std::printf("status=%d: %f -> %f;  %f -> %f\n", status, x, *fx, y, *fy);
    return 1;
  }
  if (boxes_[k].tnx && status != kTwoPlaneOnImage) {
    Stat.PrintMessage(this, "tnxpix2 failed");
    return 1;
  }
  *fx -= 0.5;
  *fy -= 0.5;
  return 0;
}

int TwoPlane_Transformation::DirectTransform(double fx, double fy, double* x, double* y, int k) {
  assert(SetUp(k));
  CheckProjection(k);
  const int status = plane1_to_plane2_transform(fx + 0.5, fy + 0.5, x, y, &records_[k]);
  if (status == kTwoPlaneUnmappable) {
    std::printf("status=%d: %f -> %f;  %f -> %f\n", status, fx + 0.5, *x, fy + 0.5, *y);
    Stat.PrintErrorMessage(this, "point can not be projected", kUnprojected);
    return 1;
  }
  if (boxes_[k].tnx && status != kTwoPlaneOnImage) {
    Stat.PrintErrorMessage(this, "tnxpos2 failed", kTnxPos);
    return 1;
  }
  return 0;
}

int TwoPlane_Transformation::AcceptImage(double x, double y, int k) {
  assert(SetUp(k));
  if (!SetUp(k)) return 0;
  CheckProjection(k);
  if (box_pretest_ && boxes_[k].valid && !boxes_[k].Holds(x, y)) return 0;
  double fx = 0.0, fy = 0.0;
  if (InverseTransform(x, y, &fx, &fy, k) != 0) return 0;
  // Compared as doubles: a position far off the frame needs no int range,
  // and NaN fails every test.
  const double ix = std::floor(fx), iy = std::floor(fy);
  const TwoPlaneRecord& record = records_[k];
  const double edge = n_edge_;
  return ix >= edge && ix <= static_cast<double>(record.nx[0]) - 1.0 - edge && iy >= edge &&
         iy <= static_cast<double>(record.ny[0]) - 1.0 - edge;
}

}  // namespace tilelink
