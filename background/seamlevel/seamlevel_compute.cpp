// seamlevel's computing step: the pair search over all frames with the
// cluster labels, the disconnected frames, the combined table and the
// per-cluster loop.
#include <cstdio>
#include <new>

#include "background/seamlevel/seamlevel.h"
#include "background/seamlevel/seamlevel_cluster.h"
#include "background/seamlevel/seamlevel_output.h"
#include "outliers/common/tile_overlap.h"
#include "support/module/module_naming.h"

namespace {

// The GRF box of image k, as the overlap routine takes it.
struct GrfBox {
  float x0, x1, y0, y1;
};
GrfBox grf_box(const SeamlvlParams& p, int k) {
  const std::size_t i = static_cast<std::size_t>(k);
  const GrfRect r = image_rect(p.offset_x[i], p.offset_y[i], p.naxis1[i], p.naxis2[i]);
  return GrfBox{r.col0, r.col1, r.row0, r.row1};
}

// What one pass of the search does with a kept pair.
struct SearchPass {
  ClusterLabels* labels = nullptr;        // first pass
  std::vector<PairBox>* pairs = nullptr;  // second pass (sparse storage)
};

void keep_pair(int i, int j, const OverlapBox& box, bool first_of_i, SeamlvlParams* p,
               const SearchPass& pass, int verbose) {
  if (pass.pairs != nullptr) {
    pass.pairs->push_back(PairBox{i, j, box});
    return;
  }
  if (first_of_i) pass.labels->open(i);
  if (p->sparse) {
    ++p->pair_count;
  } else {
    p->dense.keep(static_cast<std::size_t>(i), static_cast<std::size_t>(j), box);
  }
  pass.labels->join(i, j);
  if (verbose) {
    std::printf("image %d found %d with cluster id %d \n", i, j,
                pass.labels->labels()[static_cast<std::size_t>(i)]);
    std::printf("Input image %d  crossings : X start end %d %d Y start end %d %d\n", i,
                box.first.x0, box.first.x1, box.first.y0, box.first.y1);
    std::printf("Overlapping image %d  X start end %d %d Y start end %d %d\n", j, box.second.x0,
                box.second.x1, box.second.y0, box.second.y1);
  }
}

// Image i against every later image; i's pixels are read once, at its
// first overlapping candidate.
bool search_from(int i, SeamlvlParams* p, const SeamlvlLists& lists, SeamlvlCurrent* current,
                 const SearchPass& pass, ModuleStatus* s) {
  const GrfBox a = grf_box(*p, i);
  FrameData fi, fj;
  bool loaded = false, first = true;
  for (int j = i + 1; j < lists.count; ++j) {
    const GrfBox b = grf_box(*p, j);
    if (s->verbose) {
      std::printf("m % d ixmin max mmin max %f %f %f %f %f %f %f %f\n", j, a.x0, a.x1, a.y0, a.y1,
                  b.x0, b.x1, b.y0, b.y1);
    }
    OverlapBox box;
    if (!get_overlap_imgs(s->verbose, a.x0, a.x1, a.y0, a.y1, b.x0, b.x1, b.y0, b.y1, &box)) {
      continue;
    }
    if (!p->skip_check) {
      if (!loaded && !load_frame(*p, lists, current, i, &fi, s)) return false;
      loaded = true;
      if (!load_frame(*p, lists, current, j, &fj, s)) return false;
      if (!first_valid_pixel(fi, fj, box)) continue;
    }
    keep_pair(i, j, box, first, p, pass, s->verbose);
    first = false;
  }
  return true;
}

bool pair_search(SeamlvlParams* p, const SeamlvlLists& lists, SeamlvlCurrent* current,
                 const SearchPass& pass, ModuleStatus* s) {
  for (int i = 0; i < lists.count; ++i) {
    if (s->verbose && pass.labels != nullptr) {
      const std::size_t k = static_cast<std::size_t>(i);
      std::printf("Image:  # %d xoff yoff %d %d xsize ysize %d %d \n", i + 1, p->offset_x[k],
                  p->offset_y[k], p->naxis1[k], p->naxis2[k]);
      std::printf("im %d cluster %d num_clusters %d \n", i, pass.labels->labels()[k],
                  pass.labels->count());
    }
    if (!search_from(i, p, lists, current, pass, s)) return false;
  }
  return true;
}

// Every name the run will write must fit a name slot; checked before the
// first is written.
bool check_output_names(const SeamlvlParams& p, const SeamlvlFiles& f, const SeamlvlLists& lists,
                        ModuleStatus* s) {
  if (p.prefix[0] != '\0') {
    for (const std::string& frame : lists.frames) {
      if (!module_check_output_name(seamlvl_spec(), corrected_frame_name(p.prefix, frame), s)) {
        return false;
      }
    }
  }
  if (!p.table_flag || p.cluster_count < 2) return true;
  return module_check_output_name(seamlvl_spec(), cluster_table_name(f.table, p.cluster_count), s);
}

// A frame of no cluster is written as it is, with CLUSTER 0.
bool copy_disconnected(const SeamlvlParams& p, const SeamlvlLists& lists, SeamlvlCurrent* current,
                       ModuleStatus* s) {
  std::vector<double> pixels;
  for (int k = 0; k < lists.count; ++k) {
    if (p.labels[static_cast<std::size_t>(k)] != 0) continue;
    std::printf("Image # %d {%s] is a disconnected image. Output = input. \n", k + 1,
                lists.regridded[static_cast<std::size_t>(k)].c_str());
    current->input = lists.frames[static_cast<std::size_t>(k)];
    if (!seamlvl_read_img(&pixels, current, p, s)) return false;
    if (p.prefix[0] == '\0') continue;
    pixels.resize(static_cast<std::size_t>(current->nx) * static_cast<std::size_t>(current->ny));
    current->output = corrected_frame_name(p.prefix, current->input);
    if (!seamlvl_output(0, *current, p, s, pixels, nullptr)) return false;
  }
  return true;
}

}  // namespace

void seamlvl_compute_results(SeamlvlParams* p, SeamlvlFiles* files, SeamlvlLists* lists,
                             SeamlvlCurrent* current, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  ClusterLabels labels(lists->count);
  // The dense tables take 34 N^2 bytes: too many frames exhaust memory.
  try {
    if (!p->sparse) p->dense.reset(static_cast<std::size_t>(lists->count));
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for Ovlp_Imgs \n");
    s->code = module_code(kSlFnCompute, kMsgMallocFailed);
    return;
  }
  if (!pair_search(p, *lists, current, SearchPass{&labels, nullptr}, s)) return;
  p->labels = labels.labels();
  p->cluster_count = labels.count();
  if (p->sparse) {
    p->pairs.reserve(static_cast<std::size_t>(p->pair_count));
    if (!pair_search(p, *lists, current, SearchPass{nullptr, &p->pairs}, s)) return;
  }
  if (!check_output_names(*p, *files, *lists, s)) return;
  if (!copy_disconnected(*p, *lists, current, s)) return;
  OffsetTable combined;
  if (p->table_flag && p->cluster_count > 1) {
    if (!combined.open(files->table, files->table, s)) return;
    combined.write_header(p->weight);
  }
  for (int k = 1; k <= p->cluster_count; ++k) {
    std::printf("\n**************Process Cluster %d**************\n\n", k);
    run_cluster(k, &combined, p, files, lists, current, s);
  }
  // The combined table appears only when every cluster wrote its rows.
  if (combined.active() && s->code == 0) combined.commit(s);
}
