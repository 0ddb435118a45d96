// tessback's geometry table: the regridded frames as the regridding module
// listed them, read by the shared geometry reader under tessback's codes
// (function 9). A row belongs to the input frame whose 1-based position its
// image_id gives: the regridding module writes no row for a frame that
// misses the grid, so rows may be fewer than frames.
#include <cstdio>

#include "outliers/common/geom_input.h"
#include "reproject/tessback/tessback.h"
#include "support/module/module_lists.h"

namespace {

constexpr const char* kCountText =
    "Num of files in the geom file %s does not match with with number of images\n";

GeomReaderSpec reader_spec() {
  GeomReaderSpec spec;
  spec.function = kTbFnGeom;
  spec.join_with_slash = true;
  spec.row_message = kTbMsgTableRead;
  spec.missing_column_message = kTbMsgMissingColumn;
  spec.open_frames = false;
  spec.read_first_cd = false;
  return spec;
}

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTbFnGeom, message);
  return false;
}

// Puts each row's frame at the position its image_id names; an id outside
// 1..count or given twice, and a name longer than a name slot, stop the step.
bool place_rows(const char* path, const std::vector<GeomFrame>& rows, int count,
                std::vector<std::string>* names, ModuleStatus* s) {
  names->assign(static_cast<std::size_t>(count), std::string());
  std::vector<char> taken(static_cast<std::size_t>(count), 0);
  for (const GeomFrame& row : rows) {
    const std::size_t at = static_cast<std::size_t>(row.id) - 1;
    if (row.id < 1 || row.id > count || taken[at]) {
      std::printf(kCountText, path);
      return fail(s, kMsgMismatch);
    }
    if (row.name.size() > kModuleNameMax) {
      std::printf(" read_geom_input table error: frame name of image_id %d longer than %d "
                  "characters\n", row.id, static_cast<int>(kModuleNameMax));
      return fail(s, kMsgCouldNotRead);
    }
    taken[at] = 1;
    (*names)[at] = row.name;
  }
  return true;
}

}  // namespace

void tessback_read_geom(TessbackOptions*, TessbackFiles* files, TessbackLists* lists,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  double unused_cd[4] = {0.0, 0.0, 0.0, 0.0};
  GeomInput in;
  if (!read_geom_input(files->regridded, tessback_spec(), reader_spec(), unused_cd, &in,
                       status)) {
    return;
  }
  place_rows(files->regridded, in.frames, lists->count, &lists->regridded, status);
}
