// colorlink's inputs: the BPRU table and the point-source lists of both
// projects, read into band order and sorted on the long axis.
#pragma once

#include <string>
#include <vector>

#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_namelist.h"
#include "merge/colorlink/colorlink_sources.h"

// read_reg_uncert_file: the BPRU table (seed_index, cand_index, X_sigma,
// Y_sigma, XY_csd [arcsec]) into both cells of each band pair, as variances
// and the signed square of XY_csd; a later row of a pair replaces an
// earlier one.
//   Result: 1, or 0 with the message printed
int read_reg_uncert_file(const std::string& fname, ColorlinkBpru* bpru);

// read_ORLIX_input_data_files: the ORLIX lists of `files` into band order
// (abs_band, infile_no, the trace ids permuted), the scales converted to
// pixels of the common frame once (sig_min, var_min, x_y_window and `bpru`)
// and every band sorted on the long axis.
//   Returned: sources  the records, nsrc, maxsrc, n_apertures and the
//                      optional columns in use
//   Result:   1, -1 (warnings: warning_flag_io) or 0 (message printed)
int read_ORLIX_input_data_files(const ColorlinkFiles& files, const ColorlinkNamelist& nl,
                                ColorlinkBpru* bpru, ColorlinkTraceIds* trace,
                                ColorlinkSources* sources);

// read_QUARN_input_data_files: the QUARN lists and their position files,
// converted into the common frame and sorted on y. Results as above.
int read_QUARN_input_data_files(const ColorlinkFiles& files, const ColorlinkTraceIds& trace,
                                ColorlinkSources* sources);

// construct_pos_fname: the position file of a QUARN list, its final
// "ps.mc" replaced by "fpos". False, with the message printed, when the
// name has no "ps.mc" or its first one does not end the name.
bool construct_pos_fname(const std::string& list, std::string* pos_name);

// colorlink_shell_sort_order: the order in which the input sort leaves n
// records of these keys: gaps n/2, n/4, ..., 1; for each gap each i in
// turn moved down while the key one gap below is strictly greater. Entry k
// of the result is the index of the record that ends at place k.
std::vector<int> colorlink_shell_sort_order(const std::vector<double>& keys);

// sort_point_sources: every band's records in that order on the long axis
// (x when long_axis is 0, else y), framed by the timing lines.
void sort_point_sources(ColorlinkSources* sources);
