// setup_planes: the frame's size, and for a map stage the map's offsets and
// pointing flags, the frame's pointing brought up to date and the
// two-plane transform from the map (plane 2) to the frame (plane 1).
#include <cstdio>
#include <string>
#include <utility>

#include "outliers/common/tile_overlap.h"
#include "outliers/tessveto/tessveto.h"
#include "support/geometry/frame_header.h"
#include "support/header/header_strings.h"
#include "support/header/redefine_pointing.h"

namespace {

constexpr int kFnCompute = 0x11;
constexpr int kFnReadData = 0x14;
constexpr int kFnGeomTrans = 0x13;
constexpr int kMsgPointing = 0x09;
constexpr int kMsgTwoPlane = 0x08;
constexpr int kMsgMissingKeyword = 0x06;
constexpr int kMsgBadKeywordRead = 0x16;
constexpr int kMsgUnmatchedKeywords = 0x21;

bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

// The header text of a file, read once for frame k: geom_header_text's
// result (0 read, 1 no file, 2 no header); only read headers are kept.
int frame_header_text(TessvetoSetupCache* cache, int k, const std::string& path,
                      std::string* header) {
  if (cache->frame != k) {
    cache->frame = k;
    cache->headers.clear();
  }
  for (const auto& known : cache->headers) {
    if (known.first != path) continue;
    *header = known.second;
    return 0;
  }
  const int result = geom_header_text(path.c_str(), header);
  if (result == 0) cache->headers.emplace_back(path, *header);
  return result;
}

// The header of a frame or map with tessveto's messages.
bool read_header(TessvetoSetupCache* cache, int k, const std::string& path, std::string* header,
                 ModuleStatus* s) {
  const int result = frame_header_text(cache, k, path, header);
  if (result == 1) {
    std::printf("rmask_compute:Error in opening FITS File for %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgFopenFailed);
  }
  if (result == 2) {
    std::printf("rmask_compute:Error in reading FITS File header for %s\n", path.c_str());
    return fail(s, kFnReadData, 0x15);
  }
  return true;
}

// The WCS of a header text, made at the text's first use and kept while
// it is among the last few distinct texts; null when none can be made.
const WorldCoor* header_wcs(TessvetoSetupCache* cache, const std::string& header) {
  for (const auto& known : cache->wcs) {
    if (known.first == header) return known.second.get();
  }
  skyweave::WcsPtr made = TwoPlane_HeaderWcs(header.c_str());
  if (!made) return nullptr;
  if (cache->wcs.size() >= TessvetoSetupCache::kWcsKept) cache->wcs.erase(cache->wcs.begin());
  cache->wcs.emplace_back(header, std::move(made));
  return cache->wcs.back().second.get();
}

bool read_offsets(const std::string& header, const std::string& path, TessvetoWork* w,
                  ModuleStatus* s) {
  if (parse_int(header.c_str(), &w->map_offset_x, "TWRPOFFX") != 0) {
    std::printf("rmask_compute: Missing Keyword 'TWRPOFFX' in FITS file %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgMissingKeyword);
  }
  if (parse_int(header.c_str(), &w->map_offset_y, "TWRPOFFY") != 0) {
    std::printf("rmask_compute: Missing Keyword 'TWRPOFFY' in FITS file %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgMissingKeyword);
  }
  if (!grf_span_fits(w->map_offset_x, 1) || !grf_span_fits(w->map_offset_y, 1)) {
    std::printf(
        "rmask_compute: TWRPOFFX = %d, TWRPOFFY = %d place FITS file %s outside the "
        "GRF pixel range\n",
        w->map_offset_x, w->map_offset_y, path.c_str());
    return fail(s, kFnReadData, 0x16);
  }
  return true;
}

// REFINED counts when it is present with a nonzero value (the regridding
// module writes 0 into frames made without refined pointing); REST_RA and
// REST_DEC count when present.
MapPointingFlags header_flags(const std::string& header) {
  MapPointingFlags f;
  char text[kHeaderValueSize];
  double refined = 0.0;
  f.refined = parse_double(header.c_str(), &refined, "REFINED") == 0 && refined != 0.0;
  f.has_ra = parse_str(header.c_str(), text, "REST_RA") == 0;
  f.has_dec = parse_str(header.c_str(), text, "REST_DEC") == 0;
  if (f.has_ra) parse_double(header.c_str(), &f.rest_ra, "REST_RA");
  if (f.has_dec) parse_double(header.c_str(), &f.rest_dec, "REST_DEC");
  return f;
}

bool same_flags(const MapPointingFlags& a, const MapPointingFlags& b) {
  return a.refined == b.refined && a.has_ra == b.has_ra && a.has_dec == b.has_dec;
}

// The dual-outlier map of the frame must carry the same pointing flags.
bool check_dual_flags(TessvetoSetupCache* cache, int k, const std::string& path,
                      const MapPointingFlags& map, int verbose, ModuleStatus* s) {
  std::string header;
  const int result = frame_header_text(cache, k, path, &header);
  const MapPointingFlags dual = result == 0 ? header_flags(header) : MapPointingFlags{};
  if (result == 1) {
    std::printf("rmask_compute:Error in opening FITS File for %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgFopenFailed);
  }
  if (result == 2) {
    std::printf("rmask_compute:Error in reading FITS File %s\n", path.c_str());
    return fail(s, kFnReadData, kMsgBadKeywordRead);
  }
  if (verbose) {
    std::printf("dd refine mvra mvdec %d %d %d\n", dual.refined, dual.has_ra, dual.has_dec);
  }
  if (same_flags(map, dual)) return true;
  std::printf(
      "rmask_compute:Refine pointing data are different in Outlier and DD_outlier images\n");
  return fail(s, kFnReadData, kMsgUnmatchedKeywords);
}

bool update_pointing(const TessvetoParams* p, const MapPointingFlags& flags, std::string* frame,
                     const std::string& path, ModuleStatus* s) {
  if ((flags.refined || p->redefine_pointing != 0) &&
      redefine_pointing(&(*frame)[0], s->verbose) < 0) {
    std::printf("geom_trans: Error in redefine_pointing for BCD image %s\n", path.c_str());
    return fail(s, kFnCompute, kMsgPointing);
  }
  if (flags.has_ra && flags.has_dec &&
      moving_object_pointing_replacement(&(*frame)[0], flags.rest_ra, flags.rest_dec, s->verbose) <
          0) {
    std::printf("geom_trans: Error in moving_object_pointing for BCD image %s\n", path.c_str());
    return fail(s, kFnCompute, kMsgPointing);
  }
  return true;
}

// A header from which no world-coordinate record can be built gives no
// transform: the run stops at that frame, naming the file.
bool init_planes(const std::string& frame, const std::string& map, TessvetoWork* w,
                 TwoPlaneRecord* planes, ModuleStatus* s) {
  const WorldCoor* frame_wcs = header_wcs(&w->setup, frame);
  const WorldCoor* map_wcs = frame_wcs != nullptr ? header_wcs(&w->setup, map) : nullptr;
  if (Initialize_TwoPlane_HeaderWcs(planes, frame.c_str(), frame_wcs, map.c_str(), map_wcs) == 0) {
    return true;
  }
  const std::string& bad = geom_frame_wcs(frame) ? w->map : w->frame;
  std::printf("setup_planes: no usable world coordinates in %s\n", bad.c_str());
  return fail(s, kFnGeomTrans, kMsgTwoPlane);
}

}  // namespace

void setup_planes(TessvetoParams* params, ModuleStatus* status, const TessvetoFiles* files,
                  TessvetoWork* work, const TessvetoLists* lists, TwoPlaneRecord* planes, int k) {
  (void)files;
  if (module_inherits_failure(status)) return;
  work->frame = lists->frames[static_cast<std::size_t>(k)];
  std::string frame;
  if (!read_header(&work->setup, k, work->frame, &frame, status)) return;
  if (parse_int(frame.c_str(), &params->frame_nx, "NAXIS1") != 0 ||
      parse_int(frame.c_str(), &params->frame_ny, "NAXIS2") != 0 || params->frame_nx < 1 ||
      params->frame_ny < 1) {
    std::printf("rmask_compute:Error in reading FITS File %s\n", work->frame.c_str());
    fail(status, kFnReadData, kMsgBadKeywordRead);
    return;
  }
  if (!params->outlier_given && !params->dual_stage && !params->box_stage) return;
  std::printf("Processing image  [%s]\n", work->map.c_str());
  std::fflush(stdout);
  std::string map;
  if (!read_header(&work->setup, k, work->map, &map, status)) return;
  if (!read_offsets(map, work->map, work, status)) return;
  const MapPointingFlags flags = header_flags(map);
  if (status->verbose) {
    std::printf("outlier: refine mvra mvdec %d %d %d\n", flags.refined, flags.has_ra,
                flags.has_dec);
  }
  if (params->dual_given &&
      !check_dual_flags(&work->setup, k, lists->duals[static_cast<std::size_t>(k)], flags,
                        status->verbose, status)) {
    return;
  }
  if (!update_pointing(params, flags, &frame, work->frame, status)) return;
  init_planes(frame, map, work, planes, status);
}
