// The user list's sorted order and the neighbour groups of user mode.
//
// The rows are sorted by Dec in narrow bins and by RA inside each bin. A
// bin holds every row within `binsize` of its first Dec plus the first row
// beyond it, so that closing row can lie far from the bin in Dec; the group
// search therefore bounds its walk by each bin's Dec range, and a group
// holds exactly the rows within Angular_Distance of its head.
#pragma once

#include <vector>

namespace starfit {

struct UserListOrder {
  double binsize = 0.0;           // 2 x Angular_Distance [deg]
  std::vector<int> sort_index;    // the rows in sorted order
  std::vector<int> inp_sort_index;  // every row's place in the sorted order
  // Bins as place ranges [bin_start[b], bin_start[b + 1]) with the Dec
  // range each covers; both bounds ascend from bin to bin.
  std::vector<int> bin_start;
  std::vector<double> bin_min_dec, bin_max_dec;
  std::vector<int> bin_of_place;
  std::vector<double> cos_dec;  // per row, for the search's cheap rejection
};

// Sorts n rows by Dec, then each bin by RA; `angular_distance` in arcsec.
UserListOrder SortUserList(const double* ra, const double* dec, int n, double angular_distance);

// The group of row `head`: the head first, then every other row within
// `angular_distance` arcsec (WCSTools' wcsdist), the rows after the head's
// place in ascending places, then those before it in descending places.
std::vector<int> FindUserGroup(const UserListOrder& order, const double* ra, const double* dec,
                               int head, double angular_distance);

}  // namespace starfit
