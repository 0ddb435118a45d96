// The dump tables (one per band: the candidates linkage found, before any
// later step changed them) and the spectral-combination counts file.
#pragma once

#include <string>
#include <vector>

#include "merge/colorlink/colorlink_candidates.h"
#include "merge/colorlink/colorlink_sources.h"

struct DumpEntry {
  int srcid = 0;
  int pbnd = 0;
  int ptrid[3] = {kNoCandidate, kNoCandidate, kNoCandidate};
  float chisq[3] = {0.0f, 0.0f, 0.0f};
  float pschisq[3] = {0.0f, 0.0f, 0.0f};
  double x = 0.0, y = 0.0, sflux = 0.0;
  double pflux[3] = {0.0, 0.0, 0.0};
  int nsmch = 0;
  int npmch[3] = {0, 0, 0};
};

// generate_dump_output: the dump table of every band, "<base><band>.tbl",
// into its output of the run. Result: 1, or 0 with the message printed.
int generate_dump_output(const std::string& base, const ColorlinkSources& sources,
                         const MergeCandidateArray& cells);

// produce_dump_output: the rows of band b into `out`. Result 1 or 0.
int produce_dump_output(std::FILE* out, int b, const ColorlinkSources& sources,
                        const MergeCandidateArray& cells);

// sort_dump_data: the entries by srcid, entries of one seed in their band
// order (a stable sort).
void sort_dump_data(std::vector<DumpEntry>* entries);

// conv_sc_to_bands: the 0/1 flags of the bands of combination m.
void conv_sc_to_bands(int m, int flags[7]);

// write_spectral_comb_counts: the counts file of the combinations 1 ..
// 2^nbands - 1 and their total into its output of the run. Result 1 or 0.
int write_spectral_comb_counts(const std::string& fname, int nbands,
                               const std::vector<int>& counts);
