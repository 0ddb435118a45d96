// The front that tesscast and tesswarpflag share: both project per-frame
// images onto the grid reference frame (GRF) without resampling, and both
// read the same kind of parameters, lists and GRF before their own
// projection run. This header holds the records the two fill alike; each
// module keeps its own option record around a TwinGrid.
#pragma once

#include <string>
#include <vector>

constexpr int kTwinName = 256;  // name slots: 255 characters + NUL

enum class Twin { kTesscast, kTesswarpflag };

// The code both twins give an output they cannot open (COMPUTE_RESULTS,
// FOPEN_FAILED).
constexpr int kTwinFnCompute = 0x11;
constexpr int kTwinMsgFopen = 0x11;

// Grid request and frame box, part of both option records.
struct TwinGrid {
  float psize_1 = 0.0f, psize_2 = 0.0f;   // PSIZE_n, -ms1/-ms2 [deg/px]; 0 keeps the GRF's
  float ratio_1 = 1.0f, ratio_2 = 1.0f;   // RATIO_n, -mr1/-mr2; 1 keeps the GRF's
  int frame_index = -1;                   // frame in work
  int image_x = 0, image_y = 0;           // frame box size [GRF px]
  double offset_x = 0.0, offset_y = 0.0;  // frame box offsets [GRF px], whole numbers
};

// File-name record of both twins (tesscast leaves the pointing-image list
// and the output list empty).
struct TwinFiles {
  char namelist[kTwinName];     // -n
  char grf_in[kTwinName];       // GRF_IN, -fi
  char grf_out[kTwinName];      // GRF_OUT, -fo
  char geomtbl[kTwinName];      // GEOMTBL, -g
  char images[kTwinName];       // DMAPS_FNAMES_IN / IMAGE_FNAMES_IN, -i
  char bcd_images[kTwinName];   // IMAGE_BCD_FNAMES_IN, -b (tesswarpflag)
  char output_list[kTwinName];  // the output list (tesswarpflag's projection run)
};

// Frame record: the frame in work.
struct TwinFrame {
  char input[kTwinName];
  char output[kTwinName];
  char bcd[kTwinName];  // tesswarpflag: its pointing image
  int naxes[3] = {0, 0, 0};
};

// List record: one name per frame; bcds only with a pointing-image list.
struct TwinLists {
  std::vector<std::string> images, bcds;
};
