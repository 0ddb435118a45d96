/*
 * Prepares the inputs in three stages: Parse_Input takes the file names, ReadInputMaps loads the
 * maps the input type calls for, and ReadInputFiles opens the frame lists and shared images. The
 * names have to be parsed first, because the later stages open the same objects. The image list's
 * line count is the reference for the mask and sigma lists.
 */
#include "starfit/input_files.h"

#include <array>
#include <string>

#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/descriptors.h"
#include "starfit/numbered_masks.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

using pixcore::object;

namespace {

bool named(const object& o) { return o.filename != nullptr && o.filename->have_value; }

// Lists are numbered from 1, and n starts at 0 so that no list is opened unless a count is
// supplied. The first list of the wrong length ends the check.
void check_mask_lists(pixcore::File& image_list, int frames) {
  pixcore::ListElement<int> count(NMasksLabel);
  count.Parse(&image_list);
  int n = 0;
  count.get_value(&n);
  for (int i = 1; i <= n; ++i) {
    NumberedDescriptor descriptor(MaskListLabel, i);
    pixcore::File list(descriptor.get(), pixcore::kRequired);
    list.Parse();
    list.Open("r");
    if (list.NumberLines() != frames) {
      object::Stat.PrintErrorMessage(1, "number of masks is not equal to the number of input images",
                                     code::kSizeMismatch);
      return;
    }
  }
}

}  // namespace

void Parse_Input(MyTableOutputList& table, pixcore::File& image_list, pixcore::File& sigma_list,
                 MapFile& tile_map, MapFile& detection_map, pixcore::InputMask& pmask) {
  table.Parse();
  image_list.Parse();
  sigma_list.Parse();
  // Without the list every frame would be fitted with unit weights.
  if (named(sigma_list)) sigma_list.MakeEssential();
  tile_map.Parse();
  detection_map.Parse();
  pmask.Parse();
  Gain_Correction_Image->Parse();
  if (named(*Gain_Correction_Image)) Gain_Correction_Image->MakeEssential();
}

void ReadInputMaps(MapFile& tile_map, MapFile& detection_map, Process& process) {
  if (process.input_type.equal(kTileMap)) {
    if (tile_map.Open("r") != 0) {
      object::Stat.PrintErrorMessage(1, "need tile map!!", code::kNeedMap);
      return;
    }
    tile_map.MakeEssential();
    tile_map.Read();
  }
  // This precedes Open because a failure to open is fatal only for a required file.
  if (process.input_type.equal(kTileLink)) detection_map.MakeEssential();
  if (detection_map.Open("r") != 0) {
    object::Stat.PrintErrorMessage(&detection_map, "need detection map!!", code::kNeedMap);
  }
  // An optional detection map may be absent: MapFile::Read returns at once when the file has no
  // name or is not open.
  detection_map.Read();
}

void ReadInputFiles(pixcore::File& image_list, pixcore::File& sigma_list, pixcore::InputMask& pmask) {
  image_list.Open("r");
  const int frames = image_list.NumberLines();
  check_mask_lists(image_list, frames);
  // A sigma list that does not open is passed over here; one that opens must have a line per
  // frame. On a mismatch neither the PMask nor the gain image is read.
  if (sigma_list.Open("r") == 0 && sigma_list.NumberLines() != frames) {
    object::Stat.PrintErrorMessage(
        1, "number of sigma-masks is not equal to the number of input images", code::kSizeMismatch);
    return;
  }
  if (pmask.Open("r") == 0) {
    pmask.ReadImage();
    pmask.AddParameterToOutputList();
    pmask.Close();
  }
  if (named(*Gain_Correction_Image)) {
    Gain_Correction_Image->Open("r");
    Gain_Correction_Image->ReadImage();
  }
}

}  // namespace starfit
