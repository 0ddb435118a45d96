// hitcount: hit statistics of the pixel groups that carry requested bits
// in a list of masks, counted per bit, for any of the bits and for all of
// them, over every frame of the list; with a list of images also the
// energies of the groups and of their pixels.
#pragma once

#include <map>
#include <vector>

#include "frametools/common/group_fill.h"
#include "frametools/common/group_node.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "pixcore/table_output.h"

namespace pixcore {
class FitsInputImage;
class Image;
class ToolUsage;
}  // namespace pixcore

namespace hitcount {

namespace code {
inline constexpr int kSizeMismatch = 0x48;
inline constexpr int kMissing = 0x40;
inline constexpr int kAllocation = 0x4F;
inline constexpr int kNodeAllocation = 0x14F;
inline constexpr int kMapAllocation = 0x27004F;
inline constexpr int kImageSize = 0x270048;
inline constexpr int kOutOfRange = 0x270049;
inline constexpr int kParameterMissing = 0x270040;
inline constexpr int kTableMask = 0x490059;
inline constexpr int kReadFailed = 0x291000;    // the image read, with CFITSIO's status
inline constexpr int kValueDoesNotFit = 412;   // CFITSIO: a value outside the type
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kMaskList[];
extern char const* kImageList[];
extern char const* kStatTable[];
extern char const* kRHSizeTable[];
extern char const* kRHEnergyVSSizeTable[];
extern char const* kRHEnergyTable[];
extern char const* kPixelEnergyTable[];
extern char const* kPixelFrameTable[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kNeighborType[];
extern char const* kBitPattern[];
extern char const* kNInputMasks[];
extern char const* kRHNBins[];
extern char const* kRHMaxEnergy[];
extern char const* kRHMinEnergy[];
extern char const* kPixelNBins[];
extern char const* kPixelMaxEnergy[];
extern char const* kPixelMinEnergy[];

const pixcore::ToolUsage& usage_table();

// The requested bits: the set bits 0..14 of the pattern in increasing
// order, then -1 (the any-bit list) and -2 (the all-bits list). Bit 15
// has no list of its own; it takes part in the any-bit and all-bits tests.
struct RequestedBits {
  std::vector<int> bits;
  int n = 0;  // bit lists; lists n and n + 1 are any-bit and all-bits
};
RequestedBits requested_bits(short pattern);

// A bit list's "bit_<b>", or "any_bit" / "all_bits".
const char* list_column_name(int bit, char* buffer, size_t size);

class simple_node;
class histogram;

// One pixel group of a mask, grown by the shared fill.
class node : public frametools::GroupNode {
 public:
  // The group counter: raised by each constructor (one node a frame), so
  // every group of a frame is labelled alike; the passes clear the map.
  static int count;
  pixcore::StringCell neighbor_type;

  explicit node(char const** neighbor_descriptor);
  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  virtual void AddPoint(int x, int y);
  // A NaN flux is stored as 0.
  virtual void AddPoint(int x, int y, int id, float flux);

  // The group of the seed (x, y): pixels with any bit of the pattern
  // (BuildNode) or with all of them (BuildANDNode); the forms with an
  // image record each pixel's image value.
  void BuildNode(pixcore::Image& mask, frametools::LabelMap& labels, int x, int y, short pattern);
  void BuildNode(pixcore::Image& mask, pixcore::Image& image, frametools::LabelMap& labels, int x,
                 int y, short pattern);
  void BuildANDNode(pixcore::Image& mask, frametools::LabelMap& labels, int x, int y,
                    short pattern);
  void BuildANDNode(pixcore::Image& mask, pixcore::Image& image, frametools::LabelMap& labels,
                    int x, int y, short pattern);

  // One hit of this group's size in list `list`.
  void RecordStat(simple_node& stats, int list, double weight);
  // The group's pixel values and its energy into the histograms, and the
  // hit with its energy into the list.
  void BuildHistorgram(histogram& hits, histogram& pixels, simple_node& stats, int list,
                       double weight);

 private:
  template <class Joins>
  void Fill(pixcore::Image* image, frametools::LabelMap& labels, int x, int y, Joins joins);
  frametools::NeighborType rule_ = frametools::NeighborType::kSidesOnly;
};

// The hits of every list, kept over the run, and the tables made of them.
class simple_node : public pixcore::object {
 public:
  int max_size = 0;
  int n_bits = 0;

  explicit simple_node(int lists);
  virtual void AddPoint(int list, int size, double weight);
  virtual void AddPoint(int list, double energy, int size, double weight);

  // Counts, pixels and the two rates of every list; sets max_size.
  void WriteStat(pixcore::TableOutputList& table, const int* bits);
  void WriteRHSize(pixcore::TableOutputList& sizes, const int* bits);
  void WriteRHSizeAndEnergy(pixcore::TableOutputList& sizes, pixcore::TableOutputList& energies,
                            const int* bits);

 private:
  struct Hit {
    int size;
    double energy;
    double weight;  // frames in the run x EXPTIME of the hit's frame
  };
  // Per hit size: the hits of each list and their energies summed.
  struct SizeRow {
    std::vector<int> counts;
    std::vector<double> energies;
  };
  std::map<int, SizeRow> SizeRows() const;
  std::vector<std::vector<Hit>> lists_;
};

// A histogram table of energies: one bin a row, one count column a list.
class histogram : public pixcore::TableOutputList {
 public:
  pixcore::ListElement<int> bins_cell;
  pixcore::ListElement<double> max_cell;
  pixcore::ListElement<double> min_cell;
  int n_bins = 0;
  double min_energy = 0.0;
  double bin_width = 0.0;

  histogram(char const** bins, char const** max, char const** min, char const** table,
            short essential, int columns);
  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  // Names the columns, allocates n_bins rows, sets ids and bin centres.
  void InitializeAndAllocate(const char* name, const int* bits);
  // Counts the value into its bin of the list's column; values below the
  // range (and NaN) go to the first bin, values above it to the last.
  void AddPoint(double value, int list);
  // Lists the pixels above `value` (not used by hitcount's run).
  void CopyImage(pixcore::Image& image, float value);
};

// The frame's passes: each requested bit, any bit, all bits. Row k of the
// pixels-per-frame table gets the frame number and the pixels of each pass.
struct FrameRun {
  pixcore::TableOutputList& pixels_per_frame;
  simple_node& stats;
  const RequestedBits& bits;
  short pattern;
  int frames;  // N, the length of the mask list
};
void Hitscans(pixcore::FitsInputImage* mask, const FrameRun& run, double exptime, int k);
void Hitscans(pixcore::FitsInputImage* mask, pixcore::FitsInputImage* image, histogram& hits,
              histogram& pixels, const FrameRun& run, double exptime, int k);

// The run: the parameters, every frame, the tables; the exit status.
int hitcount_main(int argc, char** argv);

}  // namespace hitcount
