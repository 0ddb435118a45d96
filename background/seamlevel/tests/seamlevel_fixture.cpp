/*
 * Builds small skies with known offsets for the seamlevel tests, runs the program on them and
 * works out the expected answers independently. write_sky_set computes the pixels, writes the
 * files and lists, and keeps the same pixels in the returned set. The checking functions work from
 * those kept pixels, so they stay valid only while the files are unchanged. Offsets, deviations
 * and overlap statistics share one walk over the common pixels of two frames, and the program's
 * results are read back from its corrected frames or its table.
 */
#include "background/seamlevel/tests/seamlevel_fixture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/table/tarn.h"
#include "synth/fits_readback.h"
#include "synth/seeded_random.h"
#include "synth/text_files.h"

namespace seamtest {

using skyweave::synth::PlacedFrame;

namespace {

// The sky is evaluated at GRF positions, so two frames see the same value at a shared pixel and
// differ by offset and noise alone. With a0 = 10, ax = 0.5 and ay = 0, column 2 of a frame at x =
// 10 has sky 10 + 0.5 * 12 = 16.
skyweave::synth::PlacedFrame place(const SkySpec& spec, const SkyFrame& f,
                                   skyweave::synth::SeededRandom* rng) {
  PlacedFrame p;
  p.x_offset = f.x;
  p.y_offset = f.y;
  p.nx = f.nx;
  p.ny = f.ny;
  for (int j = 0; j < f.ny; ++j) {
    for (int i = 0; i < f.nx; ++i) {
      const double sky = spec.a0 + spec.ax * (i + f.x) + spec.ay * (j + f.y);
      // Random numbers are drawn only for a positive sigma, one per pixel in row order, so
      // changing a frame's size shifts the noise of the frames after it.
      const double noise = spec.sigma > 0.0 ? spec.sigma * rng->gaussian() : 0.0;
      p.values.push_back(static_cast<float>(sky + f.offset + noise));
    }
  }
  // A negative unc leaves uncs empty, and such a set must not be evaluated with uncertainties.
  if (spec.unc >= 0.0) p.uncs.assign(p.values.size(), static_cast<float>(spec.unc));
  return p;
}

// The block's corner counts in the frame's own pixels, not in GRF ones, and the block must lie
// inside the frame. A NaN block ignores its add value.
void apply_block(const PixelBlock& b, PlacedFrame* p) {
  for (int j = b.y0; j < b.y0 + b.h; ++j) {
    for (int i = b.x0; i < b.x0 + b.w; ++i) {
      float& v = p->values[static_cast<std::size_t>(j * p->nx + i)];
      v = b.nan ? NAN : static_cast<float>(v + b.add);
    }
  }
}

// Both frames' pixel indices at every GRF pixel of their overlap.
template <class F>
void walk_overlap(const PlacedFrame& a, const PlacedFrame& b, F&& each) {
  // Both ends are inclusive. Frames 20 wide at x = 0 and x = 10 give 10 to 19, and GRF column 12
  // is column 12 of the first and column 2 of the second.
  const long x0 = std::max<long>(a.x_offset, b.x_offset);
  const long x1 = std::min<long>(a.x_offset + a.nx, b.x_offset + b.nx) - 1;
  const long y0 = std::max<long>(a.y_offset, b.y_offset);
  const long y1 = std::min<long>(a.y_offset + a.ny, b.y_offset + b.ny) - 1;
  // Because the ends are inclusive, this also passes over overlaps just one column or one row
  // wide, where x1 equals x0 or y1 equals y0.
  if (x1 <= x0 || y1 <= y0) return;
  for (long y = y0; y <= y1; ++y) {
    for (long x = x0; x <= x1; ++x) {
      each(static_cast<std::size_t>((y - a.y_offset) * a.nx + (x - a.x_offset)),
           static_cast<std::size_t>((y - b.y_offset) * b.nx + (x - b.x_offset)));
    }
  }
}

double pixel_weight(const PlacedFrame& a, const PlacedFrame& b, std::size_t ia, std::size_t ib,
                    bool with_unc) {
  if (std::isnan(a.values[ia]) || std::isnan(b.values[ib])) return 0.0;
  if (!with_unc) return 0.5;
  const double v = double(a.uncs[ia]) * a.uncs[ia] + double(b.uncs[ib]) * b.uncs[ib];
  // A zero or NaN variance drops the pixel instead of giving it an infinite or NaN weight.
  return std::isnan(v) || v == 0.0 ? 0.0 : 1.0 / v;
}

// Solves the d x d system a x = b (row order) by Gauss-Jordan with pivoting.
std::vector<double> solve(std::vector<double> a, std::vector<double> b) {
  // Both arguments are copies, so a caller can solve with the same matrix again. The matrix must
  // not be singular, as the pivots are divided by.
  const std::size_t d = b.size();
  for (std::size_t c = 0; c < d; ++c) {
    std::size_t piv = c;
    for (std::size_t r = c + 1; r < d; ++r) {
      if (std::fabs(a[r * d + c]) > std::fabs(a[piv * d + c])) piv = r;
    }
    for (std::size_t k = 0; k < d; ++k) std::swap(a[c * d + k], a[piv * d + k]);
    std::swap(b[c], b[piv]);
    for (std::size_t r = 0; r < d; ++r) {
      // Rows above the pivot are cleared as well as those below, so only the diagonal is left and
      // the final division gives the solution without back substitution.
      if (r == c) continue;
      const double f = a[r * d + c] / a[c * d + c];
      for (std::size_t k = 0; k < d; ++k) a[r * d + k] -= f * a[c * d + k];
      b[r] -= f * b[c];
    }
  }
  for (std::size_t c = 0; c < d; ++c) b[c] /= a[c * d + c];
  return b;
}

}  // namespace

SkySet write_sky_set(const std::string& dir, const SkySpec& spec) {
  skyweave::synth::SeededRandom rng(spec.seed);
  std::vector<PlacedFrame> placed;
  // One generator serves the frames in turn, so the same spec and seed give the same pixels.
  for (const SkyFrame& f : spec.frames) placed.push_back(place(spec, f, &rng));
  // Blocks are applied before anything is written or copied to the set, which keeps the files and
  // set.placed in agreement.
  for (const PixelBlock& b : spec.blocks)
    apply_block(b, &placed[static_cast<std::size_t>(b.frame)]);
  const auto grid = skyweave::synth::grf_grid(spec.grid, spec.grid);
  const skyweave::synth::RegriddedSet rs = skyweave::synth::write_placed_frames(dir, grid, placed);
  SkySet set;
  set.dir = dir;
  set.placed = placed;
  set.regridded = rs.frames;
  set.regridded_list = dir + "/regridded.lst";
  skyweave::synth::write_list_file(set.regridded_list, rs.frames);
  set.unc_list = rs.unc_list;
  for (std::size_t k = 0; k < placed.size(); ++k) {
    skyweave::synth::FrameDescription zero;
    zero.nx = placed[k].nx;
    zero.ny = placed[k].ny;
    zero.nz = spec.zero_nz;
    zero.bitpix = spec.zero_bitpix;
    set.frames.push_back(dir + "/zero_" + std::to_string(k + 1) + ".fits");
    skyweave::synth::write_frame(set.frames.back(), zero);
  }
  set.frame_list = dir + "/frames.lst";
  skyweave::synth::write_list_file(set.frame_list, set.frames);
  return set;
}

skyweave::testing::ProgramResult run_seamlevel(const SkySet& set, bool with_unc,
                                               const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-i", set.regridded_list, "-d", set.frame_list};
  if (with_unc) {
    args.push_back("-u");
    args.push_back(set.unc_list);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return skyweave::testing::run_program("seamlevel", args, set.dir, 60);
}

// The frames to correct are built as zero, so a corrected pixel is minus the offset: a first pixel
// of -1.25 means 1.25. k counts from 0, the file names from 1.
double corrected_offset(const SkySet& set, const std::string& prefix, int k) {
  const auto img = skyweave::synth::read_fits_image(set.dir + "/" + prefix + "_zero_" +
                                                    std::to_string(k + 1) + ".fits");
  return -img.pixels.at(0);
}

// The last member is the reference with offset 0, leaving d = n - 1 unknowns, so members must not
// be empty. Noise-free frames with offsets 1 and 0 sharing 200 pixels of weight 0.5 give 100 * x =
// 100, hence x = 1.
OwnSolution own_least_squares(const SkySet& set, const std::vector<int>& members, bool with_unc,
                              double sigma) {
  const std::size_t n = members.size(), d = n - 1;
  std::vector<double> a(d * d, 0.0), b(d, 0.0);
  auto frame = [&](std::size_t m) -> const PlacedFrame& {
    return set.placed[static_cast<std::size_t>(members[m])];
  };
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = p + 1; q < n; ++q) {
      walk_overlap(frame(p), frame(q), [&](std::size_t ip, std::size_t iq) {
        const double w = pixel_weight(frame(p), frame(q), ip, iq, with_unc);
        if (w == 0.0) return;
        const double diff = double(frame(p).values[ip]) - frame(q).values[iq];
        // The reference has no row or column, so terms that fall on it are left out, while its
        // pixels still count in the other member's sums.
        if (p < d) a[p * d + p] += w, b[p] += w * diff;
        if (q < d) a[q * d + q] += w, b[q] -= w * diff;
        if (p < d && q < d) a[p * d + q] -= w, a[q * d + p] -= w;
      });
    }
  }
  OwnSolution s;
  s.offsets = solve(a, b);
  s.offsets.push_back(0.0);
  // Offsets are linear in every pixel value: the sensitivity of b to one
  // pixel of frame f counts each overlap that uses it, and the variance of
  // an offset is the sum of its squared sensitivities times sigma^2.
  std::vector<std::vector<double>> inverse_rows(d);
  for (std::size_t r = 0; r < d; ++r) {
    std::vector<double> e(d, 0.0);
    e[r] = 1.0;
    inverse_rows[r] = solve(a, e);  // column r of the inverse (symmetric)
  }
  std::vector<double> var(d, 0.0);
  for (std::size_t f = 0; f < n; ++f) {
    const PlacedFrame& pf = frame(f);
    // One entry per pixel of frame f, filled on first use; an empty one marks a pixel that no
    // overlap used.
    std::vector<std::vector<double>> g(pf.values.size(), std::vector<double>());
    for (std::size_t o = 0; o < n; ++o) {
      if (o == f) continue;
      walk_overlap(pf, frame(o), [&](std::size_t i_f, std::size_t i_o) {
        const double w = pixel_weight(pf, frame(o), i_f, i_o, with_unc);
        if (w == 0.0) return;
        if (g[i_f].empty()) g[i_f].assign(d, 0.0);
        // A pixel raises the right-hand side of its own frame and lowers that of the other,
        // whichever of the two comes first in the pair.
        if (f < d) g[i_f][f] += w;
        if (o < d) g[i_f][o] -= w;
      });
    }
    for (const std::vector<double>& gp : g) {
      if (gp.empty()) continue;
      for (std::size_t k = 0; k < d; ++k) {
        double c = 0.0;
        // A pixel's effects through its overlaps are summed before squaring, because they come
        // from one noise value. Effects of 0.2 and 0.1 give 0.3 squared = 0.09, not 0.04 + 0.01 =
        // 0.05.
        for (std::size_t r = 0; r < d; ++r) c += inverse_rows[r][k] * gp[r];
        var[k] += c * c;
      }
    }
  }
  for (double v : var) s.deviations.push_back(sigma * std::sqrt(v));
  s.deviations.push_back(0.0);
  return s;
}

// Returns 0 when the frames share no usable pixel, so a caller must look at count to tell that
// from a perfect match.
double corrected_mean_difference(const SkySet& set, int a, int b, double oa, double ob,
                                 long* count) {
  const PlacedFrame& fa = set.placed[static_cast<std::size_t>(a)];
  const PlacedFrame& fb = set.placed[static_cast<std::size_t>(b)];
  double sum = 0.0;
  *count = 0;
  walk_overlap(fa, fb, [&](std::size_t ia, std::size_t ib) {
    if (std::isnan(fa.values[ia]) || std::isnan(fb.values[ib])) return;
    sum += (fa.values[ia] - oa) - (fb.values[ib] - ob);
    ++*count;
  });
  return *count > 0 ? sum / *count : 0.0;
}

void overlap_values(const SkySet& set, int a, int b, std::vector<float>* va,
                    std::vector<float>* vb) {
  const PlacedFrame& fa = set.placed[static_cast<std::size_t>(a)];
  const PlacedFrame& fb = set.placed[static_cast<std::size_t>(b)];
  va->clear();
  vb->clear();
  walk_overlap(fa, fb, [&](std::size_t ia, std::size_t ib) {
    // A NaN in either frame drops the pixel from both, so va[k] and vb[k] always belong to the
    // same sky position.
    if (std::isnan(fa.values[ia]) || std::isnan(fb.values[ib])) return;
    va->push_back(fa.values[ia]);
    vb->push_back(fb.values[ib]);
  });
}

std::vector<OffsetRow> read_offset_table(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot open " + path);
  const int id = tbl_column(h, "Image_id"), off = tbl_column(h, "Offset");
  const int err = tbl_column(h, "del_Offset"), out = tbl_column(h, "outliers");
  std::vector<OffsetRow> rows;
  for (int r = 0;; ++r) {
    OffsetRow row;
    const int st = tbl_colval(h, r, id, TBL_TYPE_INT, &row.image_id);
    // The end of the table is recognised at the first column read; the same answer from a later
    // column counts as a bad row.
    if (st == TBL_EOF) break;
    if (st != TBL_OK || tbl_colval(h, r, off, TBL_TYPE_DOUBLE, &row.offset) != TBL_OK ||
        tbl_colval(h, r, err, TBL_TYPE_DOUBLE, &row.error) != TBL_OK ||
        tbl_colval(h, r, out, TBL_TYPE_INT, &row.outlier) != TBL_OK) {
      // The table is closed before the throw, since no object here would close it while the
      // exception unwinds.
      tbl_close(h);
      throw std::runtime_error("bad row in " + path);
    }
    rows.push_back(row);
  }
  tbl_close(h);
  return rows;
}

}  // namespace seamtest
