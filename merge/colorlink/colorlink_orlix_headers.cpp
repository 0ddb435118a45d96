// The header of each ORLIX list: its counts, its band and its frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "merge/colorlink/colorlink_cells.h"
#include "merge/colorlink/colorlink_orlix.h"
#include "support/table/tarn.h"

namespace {

// Always returns 0, so a caller can report and fail in one statement. The axis is printed as
// given, hence callers pass 1 or 2, not the loop index.
int fail_value(const char* what, int axis, double value, const std::string& name) {
  std::printf("\n* * * E R R O R:  Unexpected %s%1d value (= %f) found in %s\n", what, axis, value,
              name.c_str());
  return 0;
}

// The absolute band of an instrument and channel; -1 with the message
// printed when there is none.
int band_of(const std::string& instrument, int channel) {
  // The channel is checked before the instrument, so a bad channel is reported as such even for an
  // instrument that is refused further down.
  if (channel < 1 || channel > 4) {
    std::printf("\n* * * E R R O R:  Unknown %s channel no.: %d\n", instrument.c_str(), channel);
    return -1;
  }
  // KORU channels 1 to 4 become bands 0 to 3, and MELK channels 1 to 3 become bands 4 to 6; MELK
  // channel 2, for example, is band 5. No two accepted pairs share a band.
  if (instrument == "KORU") return channel - 1;
  if (instrument == "MELK") {
    if (channel != 4) return channel + 3;
    std::printf("\n* * * E R R O R:  Unknown MELK channel no.: %d\n", channel);
    return -1;
  }
  if (instrument == "OSKX") {
    std::printf("\n* * * E R R O R:  Colorlink processing of OSK data is undefined.\n");
    return -1;
  }
  std::printf("\n* * * E R R O R:  Unknown instrument: %s\n", instrument.c_str());
  return -1;
}

// The frame keywords: CDELT1/2 nonzero and as in the first list, NAXIS1/2
// positive; the list's long axis.
int read_frame(int h, const InputList* first, InputList* list) {
  std::string text;
  for (int axis = 0; axis < 2; ++axis) {
    const char* key = axis == 0 ? "CDELT1" : "CDELT2";
    if (!colorlink_keyword(h, key, list->name, &text)) return 0;
    const double cdelt = std::atof(text.c_str());
    // atof gives 0 for text that is not a number, so the zero test refuses that too. The
    // comparison with the first list is exact, without tolerance; for the first list itself the
    // pointer is null and only the zero test applies.
    if (cdelt == 0.0 || (first != nullptr && cdelt != first->cdelt[axis]))
      return fail_value("CDELT", axis + 1, cdelt, list->name);
    list->cdelt[axis] = cdelt;
  }
  double naxis[2];
  for (int axis = 0; axis < 2; ++axis) {
    if (!colorlink_keyword(h, axis == 0 ? "NAXIS1" : "NAXIS2", list->name, &text)) return 0;
    naxis[axis] = std::atof(text.c_str());
    if (naxis[axis] <= 0.0) return fail_value("NAXIS", axis + 1, naxis[axis], list->name);
  }
  // The lengths are compared in sky units rather than pixels, so unequal pixel scales count. A tie
  // selects axis 1: 1000 by 1000 pixels of equal scale give long_axis 1.
  const double extent_x = std::fabs(list->cdelt[0]) * naxis[0];
  const double extent_y = std::fabs(list->cdelt[1]) * naxis[1];
  list->long_axis = extent_x > extent_y ? 0 : 1;
  return 1;
}

// The counts, instrument and channel, then the frame.
int read_header(int h, const InputList* first, InputList* list, std::string* instrument,
                int* channel) {
  std::string text;
  // The leading blank is part of the keyword passed to the lookup.
  if (!colorlink_keyword(h, " Total_PS_Number", list->name, &text)) return 0;
  list->nsrc = std::atoi(text.c_str());
  if (!colorlink_keyword(h, "N_Apertures", list->name, &text)) return 0;
  list->n_apertures = std::atoi(text.c_str());
  // The limit protects the fixed arrays of BandColumns, which find_columns fills up to this count.
  if (list->n_apertures < 0 || list->n_apertures > kColorlinkMaxApertures) {
    std::printf(
        "\n* * * E R R O R:  Unexpected N_Apertures value: %d\n                  (should be 0 to "
        "%d).\n",
        list->n_apertures, kColorlinkMaxApertures);
    return 0;
  }
  if (!colorlink_keyword(h, "INSTRUME", list->name, instrument)) return 0;
  if (!colorlink_keyword(h, "CHNLNUM", list->name, &text)) return 0;
  *channel = std::atoi(text.c_str());
  return read_frame(h, first, list);
}

}  // namespace

// Also used by the QUARN reader. The name is stored before the open, and info is followed only
// once the handle is known to be valid, since it starts out null.
int colorlink_open_list(const std::string& name, InputList* list) {
  if (verbose_mode > 1) std::printf("\n\tProcess %s\n", name.c_str());
  TblFileInfo* info = nullptr;
  list->name = name;
  list->handle = tbl_open(name.c_str(), &info);
  if (list->handle < 0) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n                  ifile = %d\n",
                name.c_str(), list->handle);
    return 0;
  }
  list->ncols = info->ncols;
  return 1;
}

// The largest count sizes the storage for every band, so an empty list is accepted as long as
// another one has a source. nsrc[b] follows the current order of the lists, which is why the ORLIX
// reader sorts them before calling this.
bool colorlink_count_sources(const OpenLists& open, ColorlinkSources* s) {
  s->nbands = static_cast<int>(open.lists.size());
  s->maxsrc = 0;
  for (int b = 0; b < s->nbands; ++b) {
    s->nsrc[b] = open.lists[static_cast<std::size_t>(b)].nsrc;
    s->maxsrc = std::max(s->maxsrc, s->nsrc[b]);
  }
  if (s->maxsrc >= 1) return true;
  std::printf("\n* * * E R R O R:  Maximum number of input sources was not found.\n");
  return false;
}

// Returns false in every case, so that a catch block can return its result directly.
bool colorlink_allocation_failed() {
  std::printf("\n* * * E R R O R:  Allocation of memory for the point-source input data failed.\n");
  return false;
}

// Closes whatever is still open, which lets the readers return early on an error without cleaning
// up themselves.
OpenLists::~OpenLists() {
  for (InputList& list : lists) close(&list);
}

// The handle is set to -1 after closing, so a second call, such as the one from the destructor,
// does nothing.
void OpenLists::close(InputList* list) {
  if (list->handle >= 0) tbl_close(list->handle);
  list->handle = -1;
}

int read_orlix_headers(const ColorlinkFiles& files, OpenLists* open) {
  bool taken[kColorlinkMaxBands] = {};
  // Sized once before the loop, so the pointer to list 0 that is passed to read_header stays valid
  // while the other lists are filled.
  open->lists.resize(static_cast<std::size_t>(files.input_count));
  for (int f = 0; f < files.input_count; ++f) {
    InputList* list = &open->lists[static_cast<std::size_t>(f)];
    std::string instrument;
    int channel = 0;
    if (!colorlink_open_list(files.input[f], list)) return 0;
    if (!read_header(list->handle, f == 0 ? nullptr : &open->lists[0], list, &instrument, &channel))
      return 0;
    // The first list sets the global long_axis. A different axis in a later list does not stop the
    // run; it sets warning_flag_io, which turns the reader's final result from 1 into -1.
    if (f == 0) {
      long_axis = list->long_axis;
    } else if (list->long_axis != long_axis) {
      std::printf(
          "\n* * * W A R N I N G:  Unexpected data alignment - long axis NOT consistent.\n");
      warning_flag_io = -1;
    }
    list->band = band_of(instrument, channel);
    if (list->band < 0) return 0;
    // Refusing a band that occurs twice is what gives sort_input_bands its distinct keys.
    if (taken[list->band]) {
      std::printf("\n* * * E R R O R:  Too many input files for %s channel no. %d\n",
                  instrument.c_str(), channel);
      return 0;
    }
    taken[list->band] = true;
  }
  return 1;
}
