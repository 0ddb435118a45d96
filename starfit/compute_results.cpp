#include "starfit/compute_results.h"

#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/common/twoplane_transformation.h"
#include "starfit/descriptors.h"
#include "starfit/prf_readers.h"
#include "starfit/run_state.h"

namespace starfit {

using pixcore::object;

namespace {

// What the loop over the detections reads besides the run state.
struct LoopSettings {
  double chi2_improvement = 1.0;
  bool have_detection_map = false;
};

// The frame counts and the two loop parameters. Marginal_Images_Number,
// when given, is echoed and lets a detection use more frames.
LoopSettings SetUpFrameCounts(pixcore::File& image_list, MapFile& detection_map, Process& process) {
  LoopSettings settings;
  N_Images = 0;
  MAX_N_Images = image_list.NumberLines();
  settings.have_detection_map = detection_map.Opened() != 0;
  pixcore::ListElement<double> chi2_improvement(Chi2ImprovementLabel);
  chi2_improvement.Parse(&process);
  chi2_improvement.get_value(&settings.chi2_improvement);
  pixcore::ListElement<int> marginal(MarginalImagesLabel);
  marginal.Parse(&process);
  if (marginal.have_value) {
    object::Stat.list.Add(&marginal, pixcore::kTypeInt);
    MAX_N_Images += marginal.value;
  }
  return settings;
}

// The PRF table of the mode (validated by Process::Parse).
void LoadPrfTable(PRF_ARRAY& prf, Process& process) {
  prf.Parse();
  if (process.mode.equal(kPsfMode)) {
    Read_PSF(prf);
  } else {
    Read_PRF(prf);
  }
}

}  // namespace

void ComputeResults(pixcore::TableInputList& /*detections*/, MyTableOutputList& table,
                    pixcore::File& image_list, pixcore::File& /*sigma_list*/,
                    MapFile& /*tile_map*/, MapFile& detection_map, pixcore::InputMask& /*pmask*/,
                    Process& process) {
  [[maybe_unused]] const LoopSettings settings = SetUpFrameCounts(image_list, detection_map, process);
  PRF_ARRAY prf(PRFResampleXLabel, PRFResampleYLabel, NormalizationRadiusLabel,
                pixcore::kOptionalFatal);
  LoadPrfTable(prf, process);
  TwoPlane_Transformation geometry(UseRefinedPointingLabel, MAX_N_Images);
  geometry.InitializeGRF(GRFLabel);
  geometry.ComputePixelRatio(image_list);
  table.SetGRF(geometry.CopyGRF());
  // Not built yet: the loop over the detections, which records the rows.
  table.ComputeRA_Dec(RhoMaxLabel);
}

}  // namespace starfit
