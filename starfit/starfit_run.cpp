/*
 * Drives a whole run from the command line to the written table. The steps share the file, map and
 * table objects made here, and also globals such as Gain_Correction_Image, USER_INPUT and
 * tile_column, so a step may depend on an earlier one without an argument showing it. No step's
 * result is tested here; problems are reported through object::Stat.
 */
#include "starfit/starfit_run.h"

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "starfit/char_image.h"
#include "starfit/compute_results.h"
#include "starfit/descriptors.h"
#include "starfit/detection_table.h"
#include "starfit/input_files.h"
#include "starfit/map_file.h"
#include "starfit/point_source_table.h"
#include "starfit/process.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

using pixcore::File;
using pixcore::object;

namespace {

constexpr double kVersion = 5.5;

// Outside user mode a tile map without a detection map tells each
// detection's frames only through the table's tileid column.
void CheckTileColumn(MapFile& tile_map, MapFile& detection_map) {
  // Any one of these makes the column unnecessary: user mode, no tile map, an open detection map,
  // or a column already found.
  if (USER_INPUT != 0 || !tile_map.Opened() || detection_map.Opened() || tile_column >= 0) return;
  object::Stat.PrintErrorMessage(
      1, "tileid column is required in the detect table, if TileMap and Tilelink are used",
      code::kInputMissing);
}

}  // namespace

int starfit_main(int argc, char** argv) {
  pixcore::NameList setup;
  setup.SetUp(argc, argv, "SFTPROC", "STARFIT", "Point Source Estimation", "SFT", kVersion,
              LogLabel, AncillaryLabel);

  File image_list(ImageListLabel, pixcore::kRequired);
  File sigma_list(SigmaListLabel, pixcore::kOptionalQuiet);
  MapFile tile_map(TileMapLabel, pixcore::kOptionalQuiet);
  MapFile detection_map(TilelinkLabel, pixcore::kOptionalQuiet);
  pixcore::InputMask pmask(PMaskLabel, PMaskValueLabel, pixcore::kOptionalQuiet);
  // Held in a global so that other steps can reach it, but owned here: it is deleted at the end of
  // the run.
  Gain_Correction_Image =
      new pixcore::FitsInputImage(GainCorrectionLabel, pixcore::kPixelFloat, pixcore::kOptionalQuiet);

  Process process = MakeProcess();
  // The parameters must be parsed before ReadInputMaps and ComputeResults, which both take them.
  process.Parse();

  MyTableOutputList table(OutExtractLabel, OutputRaDecLabel, RhoMaxLabel, pixcore::kRequired,
                          kOutColumns, OUT_COLUMN_LABEL, OUT_COLUMN_DATATYPE);
  Parse_Input(table, image_list, sigma_list, tile_map, detection_map, pmask);
  ReadInputMaps(tile_map, detection_map, process);
  ApplyInstrumentDefault(image_list);

  pixcore::TableInputList detections(InDetectLabel, pixcore::kRequired);
  ReadInputTable(detections, table, GRFLabel);
  // Waits until the maps have been read and the detection table's columns are known, as it tests
  // both.
  CheckTileColumn(tile_map, detection_map);
  ReadInputFiles(image_list, sigma_list, pmask);
  // The noise formulas divide the flux by the table's conversion factor, so it is found before the
  // results are computed.
  table.FindConversionFactor(image_list);
  CharImage bad_masks(BadMaskListLabel, image_list);
  ComputeResults(detections, table, image_list, sigma_list, tile_map, detection_map, pmask,
                 bad_masks, process);

  table.Open("w");  // the point-source table exists only from here on
  process.AddParameterToOutputList();
  File qa(QaLabel, pixcore::kOptionalQuiet);
  table.AddStats(qa);
  table.WriteAll();
  table.Close();
  // Comes after ComputeResults, which is given the masks. Only marked frames get a file, and
  // without a mask list nothing is written.
  bad_masks.Write(image_list);

  delete Gain_Correction_Image;
  // Cleared so that the global does not point at freed memory.
  Gain_Correction_Image = nullptr;
  FreeUserList();
  object::Stat.Exit();
  return 0;
}

}  // namespace starfit
