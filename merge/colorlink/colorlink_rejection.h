// Linkage rejection (three or more bands): every group of linked sources
// whose spectral combinations (the bands each source is linked to) differ
// gains its missing links under the looser limits, or loses its weakest
// members until every member is linked to every band of the group.
#pragma once

#include <cstddef>
#include <vector>

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_sources.h"

// The spectral combinations: comb(k, b) has bit b and the bit of every band
// source k of band b is linked to.
class SpectralCombArray {
 public:
  // allocate_spectral_comb_array: false, with the message printed, when the
  // block cannot be held.
  bool allocate(int nbands, int maxsrc);
  int& at(int k, int b) { return combs_[index(k, b)]; }
  int at(int k, int b) const { return combs_[index(k, b)]; }

 private:
  std::size_t index(int k, int b) const {
    return static_cast<std::size_t>(k) * static_cast<std::size_t>(nbands_) +
           static_cast<std::size_t>(b);
  }
  std::vector<int> combs_;
  int nbands_ = 0;
};

// linkage_rejection_proc: the combinations, then every linked pair whose
// combinations differ analysed.
//   Result: 1, or 0 when allocation or writing a link fails
int linkage_rejection_proc(const ColorlinkSources& sources, const ColorlinkBpru& bpru,
                           const ColorlinkTraceIds& trace, MergeCandidateArray* cells);

// calc_spectral_comb: every source's combination, with the SPCMB trace line
// of a traced source.
void calc_spectral_comb(const ColorlinkSources& sources, const ColorlinkTraceIds& trace,
                        const MergeCandidateArray& cells, SpectralCombArray* comb);
