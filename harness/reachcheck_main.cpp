// reachcheck: the main job's look at reachfind's copy of the detection
// table: the median and range of FitX and FitY, and their rank correlation
// with the injected flux of each detection's star (the star list's row
// whose id is the detection's srcid).
//   reachcheck <detection table with FitX and FitY> <stars.tbl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness_usage.h"
#include "harness/star_list.h"
#include "support/table/tarn.h"

namespace {

constexpr const char* kUsage =
    "usage: reachcheck <detection table with FitX and FitY> <stars.tbl>\n";

struct Sized {
  double flux;
  int fit_x, fit_y;
};

// The detections whose srcid names a star of the list, with its flux.
std::vector<Sized> sized_detections(const std::string& table, const std::string& star_list) {
  std::map<int, double> flux;
  for (const ListedStar& s : read_star_list(star_list)) flux[s.id] = s.flux;
  TblFileInfo* info = nullptr;
  const int h = tbl_open(table.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + table);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const int cs = tbl_column(h, "srcid"), cx = tbl_column(h, "FitX"), cy = tbl_column(h, "FitY");
  std::vector<Sized> out;
  for (int r = 0; r < rows; ++r) {
    int id = 0, fx = 0, fy = 0;
    if (tbl_colval(h, r, cs, 2, &id) != 0 || tbl_colval(h, r, cx, 2, &fx) != 0 ||
        tbl_colval(h, r, cy, 2, &fy) != 0) {
      tbl_close(h);
      throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + table);
    }
    const auto star = flux.find(id);
    if (star != flux.end()) out.push_back({star->second, fx, fy});
  }
  tbl_close(h);
  return out;
}

// Ranks from 1, ties sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& v) {
  std::vector<size_t> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&v](size_t a, size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    for (size_t k = i; k <= j; ++k) r[order[k]] = 0.5 * static_cast<double>(i + j) + 1.0;
    i = j + 1;
  }
  return r;
}

// Spearman's rank correlation: the correlation of the ranks.
double rank_correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<double> ra = ranks(a), rb = ranks(b);
  const double n = static_cast<double>(ra.size()), mean = (n + 1.0) / 2.0;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < ra.size(); ++i) {
    sab += (ra[i] - mean) * (rb[i] - mean);
    saa += (ra[i] - mean) * (ra[i] - mean);
    sbb += (rb[i] - mean) * (rb[i] - mean);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

void print_column(const char* name, std::vector<double> values, const std::vector<double>& flux) {
  const double rho = rank_correlation(values, flux);
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
  std::printf(
      "%s of %zu detections: median %g, range %g..%g, rank correlation with the "
      "injected flux %.3f\n",
      name, n, median, values.front(), values.back(), rho);
}

}  // namespace

int main(int argc, char** argv) {
  const int usage = harness_usage_status(argc, argv, 2, 2, kUsage);
  if (usage >= 0) return usage;
  try {
    const std::vector<Sized> sized = sized_detections(argv[1], argv[2]);
    if (sized.empty()) throw std::runtime_error("no detection names a star of the list");
    std::vector<double> flux, fit_x, fit_y;
    for (const Sized& s : sized) {
      flux.push_back(s.flux);
      fit_x.push_back(s.fit_x);
      fit_y.push_back(s.fit_y);
    }
    print_column("FitX", fit_x, flux);
    print_column("FitY", fit_y, flux);
  } catch (const std::exception& e) {
    std::printf("reachcheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
