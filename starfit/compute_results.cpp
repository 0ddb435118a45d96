#include "starfit/compute_results.h"

#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "starfit/common/buffer_file.h"
#include "starfit/common/prf_table.h"
#include "starfit/descriptors.h"
#include "starfit/detection_loop.h"
#include "starfit/detection_table.h"
#include "starfit/fitting.h"
#include "starfit/numbered_masks.h"
#include "starfit/point_source.h"
#include "starfit/prf_readers.h"
#include "starfit/run_state.h"
#include "starfit/signal_to_noise.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

using pixcore::object;

namespace {

constexpr const char* kOutMapColumns =
    "Detection#,BlendSize,DetectionX,DetectionY,Tile#,#Images,Image_indices\n";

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

// The table's optional columns that the engine's parameters decide.
void SetTableColumns(MyTableOutputList& table, const Fitting& fit) {
  if (fit.fitting_area_x.have_value && fit.fitting_area_y.have_value) {
    have_fit_area = false;  // the global area replaces the rows' FitX and FitY
    table.fit_area_switch = 0;
  }
  table.background_switch = fit.Background_Fit != 0 ? 1 : 0;
  table.badim_switch = fit.chi_outlier_threshold.have_value ? 1 : 0;
}

InputKind KindOf(Process& process) {
  if (process.input_type.equal(kTileMap)) return InputKind::kTileMap;
  if (process.input_type.equal(kTileLink)) return InputKind::kTileLink;
  return InputKind::kImageList;
}

// Frame numbers in the maps may not exceed the image list. An optional
// detection map with a line that cannot be used is dropped (reported
// under -v); the map the mode requires ends the run at its first bad line.
void CheckMaps(MapFile& tile_map, MapFile& detection_map, int frames, InputKind kind) {
  tile_map.image_count = frames;
  detection_map.image_count = frames;
  if (kind == InputKind::kTileLink || !detection_map.Opened()) return;
  if (!detection_map.CheckAllLines()) detection_map.Close();
}

// The side file named by `descriptor`, opened for writing when named.
void OpenSideFile(BufferFile& file) {
  file.Parse();
  file.Open("w");
}

// The output detection map's echo: the tile map, the image list, N_Edge.
void WriteOutMapEcho(BufferFile& out_map, MapFile& tile_map, pixcore::File& image_list,
                     Fitting& fit) {
  if (!out_map.Opened()) return;
  pixcore::OutputList echo;
  if (tile_map.filename != nullptr) echo.Add(tile_map.filename, pixcore::kTypeString);
  if (image_list.filename != nullptr) echo.Add(image_list.filename, pixcore::kTypeString);
  echo.Add(&fit.n_edge_cell, pixcore::kTypeInt);
  out_map.WriteParameterList(&echo);
}

// Detections: the detection map's lines when it is open, else the table's
// rows (never more than the table holds).
int DetectionCount(pixcore::TableInputList& detections, MapFile& detection_map, bool have_map) {
  const int rows = detections.getNumberRows();
  if (!have_map) return rows;
  const int lines = detection_map.NumberUsefulLines();
  return lines < rows ? lines : rows;
}

}  // namespace

void ComputeResults(pixcore::TableInputList& detections, MyTableOutputList& table,
                    pixcore::File& image_list, pixcore::File& sigma_list, MapFile& tile_map,
                    MapFile& detection_map, pixcore::InputMask& pmask, CharImage& bad_masks,
                    Process& process) {
  const InputKind kind = KindOf(process);
  CheckMaps(tile_map, detection_map, image_list.NumberLines(), kind);
  const LoopSettings settings = SetUpFrameCounts(image_list, detection_map, process);
  Fitting fit(FittingAreaXLabel, FittingAreaYLabel, MaxNumberPSLabel, ChiThresholdLabel, NEdgeLabel,
              RandomFitLabel, BackgroundFitLabel, ChiOutlierThresholdLabel, MaxShiftXLabel,
              MaxShiftYLabel);
  fit.Parse();
  SetTableColumns(table, fit);
  PRF_ARRAY prf(PRFResampleXLabel, PRFResampleYLabel, NormalizationRadiusLabel,
                pixcore::kOptionalFatal);
  PointSource::SetPRF_Array(&prf);
  LoadPrfTable(prf, process);
  fit.Create(prf.HaveVariance());
  TwoPlane_Transformation geometry(UseRefinedPointingLabel, MAX_N_Images);
  geometry.InitializeGRF(GRFLabel);
  geometry.ComputePixelRatio(image_list);
  PointSource::Set_TwoPlane_Transformation(&geometry);
  const int n = DetectionCount(detections, detection_map, settings.have_detection_map);
  table.MyAllocate(&fit.max_number_ps, n);
  table.SetGRF(geometry.CopyGRF());
  const int first_tile = tile_column > 0 ? detections.iget(tile_column, 0) : 0;

  NumberedMasks masks(MaskListLabel, MaskValueLabel, NMasksLabel);
  BufferFile out_map(OutTilelinkLabel, BufferFile::kDefaultCapacity, pixcore::kOptionalQuiet);
  OpenSideFile(out_map);
  WriteOutMapEcho(out_map, tile_map, image_list, fit);
  BufferFile bad_map(BadImagesMapLabel, BufferFile::kDefaultCapacity, pixcore::kOptionalQuiet);
  OpenSideFile(bad_map);
  LoopFiles files{detections, table, image_list, sigma_list, tile_map, detection_map,
                  pmask,      masks, bad_masks,  out_map,    bad_map};
  {
    DetectionLoop loop(files, fit, kind, settings.have_detection_map, settings.chi2_improvement);
    if (loop.SetUpCaches(first_tile)) loop.Run(n);
  }  // the caches are freed here
  EstimateSignalToNoise(table, image_list, prf, geometry, process);
  table.ComputeRA_Dec(RhoMaxLabel);
  fit.AddParameterToOutputList();
  prf.AddParameterToOutputList();
  out_map.WriteBuffer(kOutMapColumns);
  bad_map.WriteBuffer("");
  PointSource::Set_TwoPlane_Transformation(nullptr);
  PointSource::SetPRF_Array(nullptr);
}

}  // namespace starfit
