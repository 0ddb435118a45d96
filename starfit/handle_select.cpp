// The image handle's offer of its frames to a detection, and the marks of
// the frames rejected for it.
#include <cstdio>
#include <string>

#include "pixcore/status.h"
#include "starfit/bad_data.h"
#include "starfit/fitting.h"
#include "starfit/handle.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

namespace {

void PrintTruncation(int n) {
  std::printf("maximum number of images %d has been increased by %d images\n", MAX_N_Images,
              n - MAX_N_Images);
  std::printf("Increase margin if you want to use all the images\n");
}

}  // namespace

// Slot k numbers the accepted frames and advances only after both the chain and the fit take one,
// so a refused frame leaves its slot to the next candidate. If entries 0 and 2 of three are
// accepted, they fill slots 0 and 1.
void Handle::SelectImages(PointSource* chain, Fitting& fit, int* accepted, BufferFile& out_map) {
  detection_id_ = chain->detection_id;
  tile_ = chain->tile;
  if (Stat.verbose) {
    std::printf("%s: fitting detection# %d in tile# %d\n", "STARFIT", detection_id_, tile_);
  }
  // The set itself keeps its size; entries past the limit are just not offered, so their order in
  // the set decides which are dropped.
  int n = size();
  if (n > MAX_N_Images) {
    PrintTruncation(n);
    n = MAX_N_Images;
  }
  std::string frames;
  int k = 0;
  for (int i = 0; i < n && Stat.code == 0; ++i) {
    const size_t e = static_cast<size_t>(i);
    const size_t p = static_cast<size_t>(set_.position[e]);
    const int frame = set_.frame[e];
    pixcore::FitsInputImage* data = data_[p];
    pixcore::SigmaMask* sigma = sigma_[p];
    if (data == nullptr || sigma == nullptr) continue;  // never loaded
    // AcceptImage receives only the frame's size and k, so this frame's header goes to slot k
    // first.
    PointSource::MyTwoPlaneTransform->GetFitsHeader(*data, k, frame);
    if (chain->AcceptImage(data->getX(), data->getY(), k) == 0) continue;
    if (fit.CopyData(*data, *sigma, chain, k) <= 0) continue;
    selected_[static_cast<size_t>(k)] = frame;
    selected_width_[static_cast<size_t>(k)] = data->getX();
    selected_height_[static_cast<size_t>(k)] = data->getY();
    ++k;
    if (Stat.verbose) std::printf(" %d [%d],", frame, static_cast<int>(p));
    frames += ',';
    // Frame numbers are 0-based in memory and 1-based in the map: accepted frames 4 and 9 give the
    // text 2,5,10.
    frames += std::to_string(frame + 1);
  }
  if (Stat.verbose) std::printf("\n");
  // A detection without accepted frames appends nothing to the map.
  if (k > 0) {
    const std::string text = std::to_string(k) + frames + "\n";
    std::string lines;
    chain->Write_OutTilelink(lines, text.c_str());
    out_map.Append(lines.c_str());
    if (Stat.verbose) std::printf("\nusing %d images\n ", k);
  }
  accepted_ = k;
  if (accepted != nullptr) *accepted = k;
}

void Handle::MarkBadPointSources(PointSource* chain, CharImage& masks) const {
  // The view points into this handle's arrays, so it describes the last SelectImages call and
  // chain should be the one passed there.
  const AcceptedFrames frames{selected_.data(), selected_width_.data(), selected_height_.data(),
                              accepted_};
  // The namespace qualifier is needed: the bare name would find this member function instead.
  starfit::MarkBadPointSources(chain, frames, masks);
}

void Handle::MarkBadImages(PointSource* chain, BufferFile& map) const {
  const AcceptedFrames frames{selected_.data(), selected_width_.data(), selected_height_.data(),
                              accepted_};
  starfit::MarkBadImages(chain, frames, map);
}

}  // namespace starfit
