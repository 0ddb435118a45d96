// The merge-candidate cells: for every other-band index o, band b and
// source k, what source k of band b knows about band c (c = o when o < b,
// else o + 1): how many of its sources passed, and the best three.
#pragma once

#include <cstddef>
#include <vector>

constexpr int kNoCandidate = -999;
constexpr float kNoChiSquare = -999.9f;

struct MergeCandidate {
  int count = 0;
  int cand[3] = {kNoCandidate, kNoCandidate, kNoCandidate};
  float chisq[3] = {kNoChiSquare, kNoChiSquare, kNoChiSquare};
  float pschisq[3] = {kNoChiSquare, kNoChiSquare, kNoChiSquare};  // slots ordered by it
};

// One block of (nbands - 1) x nbands x maxsrc cells.
class MergeCandidateArray {
 public:
  // allocate_merge_cand_array and initialize_merge_cand_array: every cell
  // at its initial values. False, with the message printed, when the block
  // cannot be held.
  bool allocate(int nbands, int maxsrc);
  MergeCandidate& cell(int o, int b, int k) { return cells_[index(o, b, k)]; }
  const MergeCandidate& cell(int o, int b, int k) const { return cells_[index(o, b, k)]; }
  int nbands() const { return nbands_; }
  void release() { std::vector<MergeCandidate>().swap(cells_); }

 private:
  std::size_t index(int o, int b, int k) const {
    return (static_cast<std::size_t>(o) * static_cast<std::size_t>(nbands_) +
            static_cast<std::size_t>(b)) *
               static_cast<std::size_t>(maxsrc_) +
           static_cast<std::size_t>(k);
  }
  std::vector<MergeCandidate> cells_;
  int nbands_ = 0;
  int maxsrc_ = 0;
};

// The other-band index of band c seen from band b, and back.
inline int other_band_index(int b, int c) { return c < b ? c : c - 1; }
inline int band_of_other_index(int b, int o) { return o < b ? o : o + 1; }

// The cell operations; each returns 1, or 0 with its message printed.
// add_merge_candidate: writes the three values into slot 0..2.
int add_merge_candidate(int index, float chisq, float pschisq, int slot, MergeCandidate* cell);
// move_merge_candidate: direction 0 copies slot 0 or 1 down into slot+1,
// direction 1 copies slot 1 or 2 up into slot-1; the source slot keeps
// its values.
int move_merge_candidate(int direction, int slot, MergeCandidate* cell);
// promote_lower_choices: slot 1 to 0, slot 2 to 1, slot 2 emptied.
int promote_lower_choices(int o, int b, int k, MergeCandidateArray* array);
