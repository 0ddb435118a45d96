// The ORLIX road of colorlink's list reader, shared by its header and data
// steps.
#pragma once

#include <string>
#include <vector>

#include "merge/colorlink/colorlink_input.h"

// One open input list: what its header gave.
struct InputList {
  std::string name;
  int handle = -1;
  int ncols = 0;
  int nsrc = 0;
  int n_apertures = 0;
  int band = 0;  // absolute band 0..6
  double cdelt[2] = {0.0, 0.0};
  int long_axis = 1;
};

// The lists opened by the reader; those still open are closed on every
// path out of it.
class OpenLists {
 public:
  OpenLists() = default;
  ~OpenLists();
  OpenLists(const OpenLists&) = delete;
  OpenLists& operator=(const OpenLists&) = delete;
  std::vector<InputList> lists;
  void close(InputList* list);
};

// colorlink_open_list: opens an input list and notes its column count;
// 0 with "Can't open file" printed when it cannot.
int colorlink_open_list(const std::string& name, InputList* list);

// colorlink_count_sources: nbands, nsrc and maxsrc of the open lists; false
// with the message printed when no list has a source.
bool colorlink_count_sources(const OpenLists& open, ColorlinkSources* sources);

// colorlink_allocation_failed: the message of records that cannot be held.
bool colorlink_allocation_failed();

// read_orlix_headers: opens every list in input order and reads its header
// keywords and band; the first list sets long_axis.
//   Result: 1, or 0 with the message printed
int read_orlix_headers(const ColorlinkFiles& files, OpenLists* open);

// read_ORLIX_point_source_data: the columns and rows of every list, in band
// order, into `sources` (allocated for nsrc and maxsrc); each list is closed
// after its rows.
int read_ORLIX_point_source_data(const ColorlinkNamelist& nl, const ColorlinkTraceIds& trace,
                                 OpenLists* open, ColorlinkSources* sources);

// colorlink_trace_line: the READ and CONV trace lines' values: x, sigma x,
// y, sigma y and the signed square root of the covariance.
void colorlink_print_trace_values(const char* lead, double x, double sx, double y, double sy,
                                  double sxy);
