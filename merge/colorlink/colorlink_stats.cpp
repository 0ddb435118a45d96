/*
 * Measures how far apart the bands place the same source and writes the result as a table by band
 * pair and SNR slot. compute_statistics opens the output and writes the header,
 * gather_statistical_data adds up the offsets of the unconfused sources, and row_text turns each
 * filled cell into means and deviations. The slot numbers of find_snr_bin and the texts of
 * statistics_labels are built from the same edges and must stay in the same order. Warnings are
 * passed along through a shared result pointer while the work goes on.
 */
#include "merge/colorlink/colorlink_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_table.h"

namespace {

// The number of edges is kept as a float in the last element of snr_bin, hence the cast.
int edges_in_use() { return static_cast<int>(snr_bin[9]); }

// A single flag character other than '0' or '1' is enough to keep the source out of the
// statistics.
bool unconfused(const MergedSource& m) {
  for (int c = 0; c < 42; ++c)
    if (m.cnf[c] != '0' && m.cnf[c] != '1') return false;
  return true;
}

// snr_check: the largest member SNR; 0 when a member has none, 1 when one
// lies above its band index's threshold.
int snr_check(const ColorlinkSources& s, const MergedSource& m, float* largest) {
  *largest = -999.9f;
  // Stays 0 when no member exceeds its threshold, so the caller drops such a source just like one
  // with a missing SNR.
  int result = 0;
  for (int b = 0; b < s.nbands; ++b) {
    if (m.member[b] == kNoMember) continue;
    const float snr = s.orlix_at(m.member[b], b).snr;
    // Catches the record default of -999.9. The early return leaves *largest covering only the
    // members seen so far, so it is meaningful only with result 1.
    if (snr <= -9.9f) return 0;
    *largest = std::max(*largest, snr);
    if (snr > snr_threshold[b]) result = 1;
  }
  return result;
}

// The chi-square sums divide by sxx and syy, so the caller must have checked that both are
// positive.
void update_stat_data(StatisticsCell* c, double dx, double dy, double sxx, double syy,
                      double chisq) {
  c->sum_dx += dx;
  c->sum_dy += dy;
  c->sum_dx2 += dx * dx;
  c->sum_dy2 += dy * dy;
  c->sum_cx += dx * dx / sxx;
  c->sum_cy += dy * dy / syy;
  c->sum_chisq += chisq;
  ++c->nsum;
}

// Every member pair of a source adds to the Total slot and, with an SNR column, to one SNR slot as
// well. A source with members in three bands adds to three rows, always in the slot of its largest
// SNR.
void gather_statistical_data(const ColorlinkSources& s, const ColorlinkBpru& bpru,
                             const MergeCandidateArray& cells, const ColorlinkMerged& merged,
                             StatisticsArray* stats, int* result) {
  const bool with_snr = snr_value_flag != -1;
  const std::size_t total = stats->slots - 1;
  for (const MergedSource& m : merged.list) {
    if (!unconfused(m)) continue;
    float largest = 0.0f;
    // Without an SNR column the check's verdict is ignored, and slot -1 below keeps the source out
    // of the SNR slots.
    if (snr_check(s, m, &largest) == 0 && with_snr) continue;
    const int slot = with_snr ? find_snr_bin(edges_in_use(), largest) : -1;
    for (int b1 = 0; b1 < s.nbands; ++b1) {
      if (m.member[b1] == kNoMember) continue;
      const OrlixRecord& r1 = s.orlix_at(m.member[b1], b1);
      for (int b2 = b1 + 1; b2 < s.nbands; ++b2) {
        if (m.member[b2] == kNoMember) continue;
        const OrlixRecord& r2 = s.orlix_at(m.member[b2], b2);
        // The matrix goes by absolute band, the records by band index. An abs_band entry still at
        // its initial -1 would index far outside the array.
        const BpruCell& reg = bpru[static_cast<std::size_t>(abs_band[b1])]
                                  [static_cast<std::size_t>(abs_band[b2])];
        const double sxx = r2.var_x + reg.var_x + r1.var_x;
        const double syy = r2.var_y + reg.var_y + r1.var_y;
        // Written as a negation so that a NaN variance is skipped too.
        if (!(sxx > 0.0 && syy > 0.0)) {
          colorlink_counted_warning(&div_by_zero_count[3], result,
                                    "Unexpected division by zero during statistical data proc.\n");
          continue;
        }
        const double chisq = cells.cell(b2 - 1, b1, m.member[b1]).chisq[0];
        const auto row = static_cast<std::size_t>(statistics_row(s.nbands, b1, b2));
        const double dx = r2.x - r1.x, dy = r2.y - r1.y;
        if (slot >= 0) update_stat_data(&stats->at(row, static_cast<std::size_t>(slot)), dx, dy, sxx, syy, chisq);
        update_stat_data(&stats->at(row, total), dx, dy, sxx, syy, chisq);
      }
    }
  }
}

// A variance taken as the difference of two means can come out slightly below zero by rounding.
// The row is then still written, with sig_min as the deviation.
double deviation(double var, char axis, int* counter, int* result) {
  if (var >= 0.0) return std::sqrt(var);
  char text[160];
  std::snprintf(text, sizeof text,
                "Failed to calculate sqrt(%f) for %c axis\n"
                "                      during statistical data output.\n",
                var, axis);
  colorlink_counted_warning(counter, result, text);
  return sig_min;
}

// The header lines; the SNR_bin cells widened to `label_width`.
std::string header_text(const std::string& output_name, std::size_t label_width, int* result) {
  std::string banner;
  if (colorlink_file_banner(&banner) == -1) *result = -1;
  // Needs label_width of at least 11, which statistics_labels ensures; a smaller value would wrap
  // around to a huge unsigned length.
  const std::string wider(label_width - 11, ' ');
  return banner + "\\CHAR CLK_Output_file = " + output_name + "\n" + "|B-P|  SNR_bin  " + wider +
         "|  AveDX  |  AveDY  | StdDevX | StdDevY |  ChSqX  |  ChSqY  |  ChSqXY |  NSum  |\n" +
         "| c |    char   " + wider +
         "|   real  |   real  |   real  |   real  |   real  |   real  |   real  |   int  |\n";
}

// The cell must have nsum above 0, since every mean divides by it. The variances are also stored
// back into the cell.
std::string row_text(int b1, int b2, const std::string& label, StatisticsCell* c, int* result) {
  const double n = c->nsum;
  const double ave_dx = c->sum_dx / n, ave_dy = c->sum_dy / n;
  // Mean of the squares minus square of the mean: offsets 1 and 3 give 10 / 2 - 2 x 2 = 1.
  c->var_dx = c->sum_dx2 / n - ave_dx * ave_dx;
  c->var_dy = c->sum_dy2 / n - ave_dy * ave_dy;
  const double sdx = deviation(c->var_dx, 'X', &neg_sqrt_count[8], result);
  const double sdy = deviation(c->var_dy, 'Y', &neg_sqrt_count[9], result);
  char line[256];
  std::snprintf(line, sizeof line, " %1d-%1d %s%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f%9d\n",
                abs_band[b1] + 1, abs_band[b2] + 1, label.c_str(), ave_dx, ave_dy, sdx, sdy,
                c->sum_cx / n, c->sum_cy / n, c->sum_chisq / n, c->nsum);
  return line;
}

}  // namespace

// Numbers the pairs without gaps, given b1 < b2. With 4 bands, (0,1) is row 0, (1,2) is 2 + 2 - 0
// - 1 = 3 and (2,3) is 4 + 3 - 1 - 1 = 5, the last of six.
int statistics_row(int nbands, int b1, int b2) {
  return (nbands - 2) * b1 + b2 - ((b1 - 1) * b1) / 2 - 1;
}

// Bins include their lower edge and exclude the upper one. With the default edges 15 goes to slot
// 0, 20 to slot 1 and 1000 to slot 4. A value below snr_threshold[7] would also fall through to
// the last slot; snr_check, run first, rejects such sources as long as [7] is the smallest
// threshold.
int find_snr_bin(int edges, float snr) {
  if (snr >= snr_threshold[7] && snr < snr_bin[0]) return 0;
  for (int q = 1; q < edges; ++q)
    if (snr >= snr_bin[q - 1] && snr < snr_bin[q]) return q;
  return edges;
}

// Returns edges + 2 texts in slot order; the defaults give 10-20, 20-50, 50-100, 100-1000, >=1000
// and Total. Fractions of an edge are cut off in the label, though find_snr_bin still compares
// with the full value.
std::vector<std::string> statistics_labels(int edges) {
  std::vector<std::string> labels;
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d", static_cast<int>(snr_threshold[7]),
                static_cast<int>(snr_bin[0]));
  labels.emplace_back(text);
  for (int q = 1; q < edges; ++q) {
    std::snprintf(text, sizeof text, "%d-%d", static_cast<int>(snr_bin[q - 1]),
                  static_cast<int>(snr_bin[q]));
    labels.emplace_back(text);
  }
  std::snprintf(text, sizeof text, ">=%d", static_cast<int>(snr_bin[edges - 1]));
  labels.emplace_back(text);
  labels.emplace_back("Total");
  std::size_t width = 11;
  for (const std::string& l : labels) width = std::max(width, l.size());
  for (std::string& l : labels) l.resize(width, ' ');
  return labels;
}

int compute_statistics(const std::string& stat_name, const std::string& output_name,
                       const ColorlinkSources& s, const ColorlinkBpru& bpru,
                       const MergeCandidateArray& cells, const ColorlinkMerged& merged) {
  int result = 1;
  if (verbose_mode > 0) std::printf("\nCompute statistical data.\n");
  colorlink_timing("Statistical processing started");
  // Only an advisory: the result stays as it is, and the file is written with Total rows alone.
  if (snr_value_flag == -1)
    std::printf(
        "\n* * * A D V I S O R Y:  No SNR data in input files or SNR not"
        "\n                        correctly specified as an optional"
        "\n                        input table column in NAMELIST"
        "\n                        (e.g., \" Input_Table_Column1 = 'SNR',\")"
        "\n                        or both; therefore no binning of"
        "\n                        statistical data by SNR will be done.\n");
  std::FILE* out = colorlink_output_stream(stat_name);
  if (out == nullptr) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n", stat_name.c_str());
    return 0;
  }
  const int edges = edges_in_use();
  const std::vector<std::string> labels = statistics_labels(edges);
  // All labels have been padded to one width, so the first stands for the rest.
  const std::string header = header_text(output_name, labels[0].size(), &result);
  if (std::fputs(header.c_str(), out) == EOF) {
    std::printf("\n* * * E R R O R:  EOF/Write error in file %s\n", stat_name.c_str());
    return 0;
  }
  StatisticsArray stats;
  // One row per unordered band pair: 3 bands give 3 rows, 4 give 6.
  stats.rows = static_cast<std::size_t>(s.nbands * (s.nbands - 1) / 2);
  stats.slots = static_cast<std::size_t>(edges + 2);
  stats.cells.assign(stats.rows * stats.slots, StatisticsCell{});
  gather_statistical_data(s, bpru, cells, merged, &stats, &result);
  for (int b1 = 0; b1 < s.nbands; ++b1) {
    for (int b2 = b1 + 1; b2 < s.nbands; ++b2) {
      const auto row = static_cast<std::size_t>(statistics_row(s.nbands, b1, b2));
      for (std::size_t slot = 0; slot < stats.slots; ++slot) {
        StatisticsCell& c = stats.at(row, slot);
        // Skips combinations nobody fell into, which also keeps row_text from dividing by zero.
        if (c.nsum == 0) continue;
        if (std::fputs(row_text(b1, b2, labels[slot], &c, &result).c_str(), out) == EOF) {
          std::printf("\n* * * E R R O R:  EOF/Write error in (STAT) output file.\n");
          return 0;
        }
      }
    }
  }
  // Comes after the last row; if finishing the file fails, the whole step counts as failed.
  if (!colorlink_finish_output(stat_name)) return 0;
  colorlink_timing("Statistical processing completed");
  return result;
}
