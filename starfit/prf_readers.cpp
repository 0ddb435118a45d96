/*
 * Fills a PRF table from a map table whose header keys name the images. Both public readers run
 * one shared sequence with different descriptors: read the map, size the table from the image
 * count, load the images one by one, then add the regions and the detector size. Only the PRF
 * route looks for uncertainty images, and it normalises last, when the whole table is loaded.
 */
#include "starfit/prf_readers.h"

#include <string>

#include "pixcore/fits_image.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "starfit/common/prf_map.h"
#include "starfit/descriptors.h"

namespace starfit {

using pixcore::object;

namespace {

enum class Images { kPrf, kVariance, kPsf };

// Reads the image named by keyword `key` of the map table, echoes its name
// under that key and hands it to the table as PRF k.
void add_image(PRF_ARRAY& table, pixcore::TableInputList& map, const std::string& key, int k,
               Images kind) {
  char name[pixcore::kTableKeyValueSize] = "";
  map.ReadKey(key.c_str(), name);
  pixcore::FitsInputImage image(name, pixcore::kPixelFloat, pixcore::kRequired);
  // The label is set before the name joins the echo list, so the echo shows the map's own key,
  // such as PRF_Filename_2.
  image.filename->set_label(key.c_str());
  image.ReadImage();
  object::Stat.list.Add(image.filename, pixcore::kTypeString);
  switch (kind) {
    case Images::kPrf:
      table.AddPRF(image, k);
      break;
    case Images::kVariance:
      table.AddSigmaPRF(image, k);
      break;
    case Images::kPsf:
      table.AddPSF(image, k);
      break;
  }
}

void add_images(PRF_ARRAY& table, pixcore::TableInputList& map, const char* prefix, int n,
                Images kind) {
  // Keys count from 1 and table slots from 0: with n = 3, suffixes 1 to 3 fill slots 0 to 2. A
  // count of 0 loads nothing.
  for (int i = 1; i <= n; ++i) add_image(table, map, prefix + std::to_string(i), i - 1, kind);
}

void read_map(PRF_ARRAY& table, char const** map_descriptor, bool psf) {
  pixcore::TableInputList map(map_descriptor, pixcore::kRequired, kPrfMapColumns,
                              PRFMAP_COLUMN_LABEL);
  map.Parse();
  map.Open("r");
  map.CountAndAllocate();
  map.ReadData();
  int n = 0;
  map.ReadKey(psf ? "Number_PSF" : "Number_PRF", &n);
  const bool variance = !psf && map.HaveKey("HaveSigma") == 1;
  table.CreateArray(n);
  if (psf) {
    add_images(table, map, "PSF_Filename_", n, Images::kPsf);
  } else {
    add_images(table, map, "PRF_Filename_", n, Images::kPrf);
  }
  if (variance) {
    table.CreateSigmaArray(n);
    add_images(table, map, "PRFSigma_Filename_", n, Images::kVariance);
  }
  AddMapRegions(table, map);
  ReadMapImageSize(table, map);
}

}  // namespace

void Read_PRF(PRF_ARRAY& table) {
  read_map(table, PRFMapLabel, false);
  table.Normalize();
}

void Read_PSF(PRF_ARRAY& table) { read_map(table, PSFMapLabel, true); }

}  // namespace starfit
