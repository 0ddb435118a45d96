// reachfind: the fitting-area size of every source of a table, from walks
// along the image row and column of the source's pixel to the first pixel
// below its uncertainty, appended as the integer columns FitX and FitY to
// a copy of the table's text.
#pragma once

#include <string>
#include <vector>

#include "pixcore/error_codes.h"

namespace pixcore {
class FitsInputImage;
class FloatInputImage;
class TableInputList;
class ToolUsage;
}  // namespace pixcore

namespace reachfind {

namespace code {
namespace fn = pixcore::fn;
namespace msg = pixcore::msg;
inline constexpr int kColumns = fn::MASK_OVERLAY | msg::VALUE_MISSING;
inline constexpr int kSize = fn::MASK_OVERLAY | msg::SIZE_MISMATCH;
inline constexpr int kMemory = fn::IMAGE_SETUP | msg::MEMORY_ALLOCATION_FAILED;
inline constexpr int kLineTooLong = msg::LINE_TOO_LONG;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kInputImage[];
extern char const* kSigmaImage[];
extern char const* kCoverageMap[];
extern char const* kInputTable[];
extern char const* kOutputTable[];
extern char const* kMaxRatio[];
extern char const* kMean[];
extern char const* kNMasks[];
extern char const* kMask[];
extern char const* kMaskValue[];
extern char const* kLog[];
extern char const* kAncillary[];

inline constexpr double kDefaultMaxRatio = 2.0;
// The longest line of the output table.
inline constexpr int kMaxLine = 1024;

// The command-line table: the usage text and the options reachfind knows.
const pixcore::ToolUsage& usage_table();

// The table's position columns, found by Parse_Read_Input.
struct PositionColumns {
  int x = -1, y = -1;
};

PositionColumns Parse_Read_Input(pixcore::FloatInputImage& image, pixcore::TableInputList& table,
                                 pixcore::FitsInputImage& sigma, pixcore::FitsInputImage& coverage);

// The pixels that stop a walk, from the values (NaN where masked) and the
// uncertainties, nx x ny, x fastest: those whose uncertainty exceeds their
// value. A NaN value or a NaN uncertainty continues a walk. One byte a
// pixel, so that a walk along a column reads one small array.
class StopMap {
 public:
  StopMap(const float* value, const float* sigma, int nx, int ny);
  bool stops(long i) const { return stop_[static_cast<size_t>(i)] != 0; }
  int nx() const { return nx_; }
  int ny() const { return ny_; }

 private:
  std::vector<unsigned char> stop_;
  int nx_, ny_;
};

// Full widths of one source's fitting area from its 0-based pixel, ratio
// limit `ratio` (R >= 1 and 1/R bound FitX/FitY); 0 0 when neither walk
// stops or the pixel lies off the image.
void FitSize(const StopMap& map, int ix, int iy, double ratio, int* fit_x, int* fit_y);

// The 0-based pixel of every source (off the image: any pixel outside it).
struct SourcePixel {
  int ix, iy;
};

// FitSize of every source, into fit_x and fit_y (one entry a source). The
// sources are walked in order of their pixel's row, so that neighbouring
// walks read neighbouring rows.
void WalkAll(const StopMap& map, const std::vector<SourcePixel>& pixels, double ratio,
             std::vector<int>& fit_x, std::vector<int>& fit_y);

// FitX and FitY of every table row.
void Compute_Results(pixcore::FloatInputImage& image, pixcore::TableInputList& table,
                     pixcore::FitsInputImage& sigma, const PositionColumns& columns,
                     std::vector<int>& fit_x, std::vector<int>& fit_y);

// The source table's text with the two columns appended and the echo
// before its first "|" line, as written to the output table.
struct TableCopy {
  std::string head;  // the lines before the first "|" line
  std::string body;  // from the first "|" line on
};

// The copy of the source table's lines (`lines`, without their newlines),
// checked whole before anything is written; `rows` the rows the table
// reader counted. Reports through `owner` and returns false on a line too
// long, a row beyond the header or a count that differs.
bool CopyTable(const std::vector<std::string>& lines, int rows, const std::vector<int>& fit_x,
               const std::vector<int>& fit_y, TableCopy* copy);

void WriteOutput(const std::vector<int>& fit_x, const std::vector<int>& fit_y, int rows);

int reachfind_main(int argc, char** argv);

}  // namespace reachfind
