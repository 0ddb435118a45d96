// starfit's fitting engine: the working arrays of the selected frames and
// the model operations every evaluation of a trial solution runs on them.
//
// Per frame slot (MAX_N_Images slots) the engine holds the useful pixels of
// that frame: their values d, variances var, the model sums m and, when the
// PRF table has uncertainties, the PRF-variance sums s; the weight of a
// pixel is var, or var + s. A vertex is N sources side by side; each
// reaches the useful pixels through its pixel maps. Nothing here allocates:
// the arrays are made by Create and Allocate, the sources' images with the
// chain.
#pragma once

#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "starfit/common/two_d_point.h"

namespace pixcore {
class FitsInputImage;
class OutputList;
class SigmaMask;
}  // namespace pixcore

namespace starfit {

class PointSource;
struct TwoDPoint;

namespace fitting_code {
inline constexpr int kMemory = pixcore::fn::FIT_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED;
}  // namespace fitting_code

// The first map entry of a frame excluded for a source.
inline constexpr int kExcludedFrameMark = -1000;

class Fitting : public pixcore::object {
 public:
  // The cells under the program's own names.
  Fitting();
  // Ten descriptors; Random_Fit and Background_Fit are read here.
  Fitting(char const** fit_x, char const** fit_y, char const** max_ps, char const** chi,
          char const** n_edge, char const** random, char const** back, char const** chi_out,
          char const** shift_x, char const** shift_y);
  Fitting(const Fitting&) = delete;
  Fitting& operator=(const Fitting&) = delete;

  // Every cell from the namelist, then the command line, with its checks;
  // sets FIT_X, FIT_Y, MAX_SHIFT_X, MAX_SHIFT_Y and N_EDGE.
  void Parse() override;
  // Areas, the shifts in user mode, Max_Number_PS, both thresholds, N_Edge.
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  int getX() const { return fitting_area_x.value; }
  int getY() const { return fitting_area_y.value; }

  // The per-slot tables for MAX_N_Images slots, all empty; `variance`: the
  // PRF table has uncertainties.
  void Create(int variance);
  // Room for n useful pixels in `slot` (d, var, m, and s).
  void Allocate(int slot, int n);

  // One frame's pixels and uncertainties (nx x ny, row by row, x fastest).
  struct FrameView {
    const float* image;
    const float* sigma;
    int nx;
    int ny;
  };
  // Fills slot r with the frame's useful pixels (inside the frame, inside
  // some fitting area of the chain, positive uncertainty), each once, in
  // order of first appearance; sets the chain's pixel maps for slot r and
  // adds each source's flux estimate and maximum in this frame. Slot 0
  // starts a detection's degrees of freedom, every slot adds its count.
  // Returns the count (0: the frame is not used). The chain's frame
  // positions and borders for slot r must be set (AcceptImage).
  int CopyData(const FrameView& frame, PointSource* head, int r);
  // The same from a read frame and its uncertainty image; -d reports the count.
  int CopyData(pixcore::FitsInputImage& image, pixcore::SigmaMask& sigma, PointSource* head, int r);

  void Add_PStoFit(const PointSource& s);
  void Add_Sigma(const PointSource& s);
  void Add_Background();
  // The chi-square of a vertex over every useful pixel of every slot.
  double ComputeChi2(PointSource* vertex);
  // The analytic flux step of the direct source (and the background with
  // Background_Fit); *value is lowered when the step does not raise it.
  void direct_calculation(PointSource* vertex, double* value);
  // g[i]: the chi-square's derivative by source i's flux, times that flux.
  void Compute_dchi2_dflux(PointSource* vertex, double* g);
  // Each source's chi-square over its own fitting area, per degree of
  // freedom left after 3 per source (and the background).
  void ComputeFinalChi2(PointSource* vertex);
  // The same leaving out, source by source, every frame whose chi-square
  // per pixel exceeds Chi_Outlier_Threshold times that of the source's best
  // frame (the best above 0.01): its map entries become -1, the first
  // kExcludedFrameMark, and the source's excluded-frame count grows.
  void ComputeFinalChi2_with_outliers(PointSource* vertex);
  // For each of the chain's N sources, from the Fisher matrix of its GRF
  // position and flux over its useful pixels (data variances alone):
  // delta_x, delta_y into previous_position, delta_flux into
  // previous_flux, and the signed square root of the position covariance
  // into cross_uncertainty. Needs the model and derivative images.
  void ComputeUncertainties(PointSource* head);
  // The share of the vertex's model that falls on useful pixels.
  void ComputePRFPortion(PointSource* vertex);

  // The whole search of one detection: a simplex over the GRF positions of
  // the chain's sources (fluxes solved in every move), then, while the fit
  // stays poor and Max_Number_PS allows, one more source split off and the
  // search repeated. The chain ends holding the result; status,
  // reduced_chi2, N, dof, nfunk, background and prf_portion describe it.
  void Minimize(PointSource* head, double chi2_improvement);
  // The simplex on 2N + 1 vertices with their values; returns the status
  // (1, 2, -1 or -2) with the best solution in vertex 0 and values[0].
  int Simplex(PointSource** vertices, double* values);
  // One move of vertex v towards (factor f in 0 .. 1) or through (f < 0)
  // the centroid; returns the trial value, *value changes only when the
  // move is taken.
  double SimplexNew(PointSource* v, double* value, TwoDPoint* center, double f);

  int status = 0;             // of the last search
  double reduced_chi2 = 0.0;  // of the last search
  int n_vertices = 0;
  // Accepted perpendicular moves of the last simplex (N > 1); diagnostic.
  int good_change = 0;
  // The relative spread of the current simplex iteration.
  double simplex_rtol = 0.0;
  // Which source a pass splits: the one with the largest per-source
  // reduced chi-square (the one a missing source leaves worst fitted), or,
  // when false, the smallest (the deblending tests weigh the two).
  bool split_largest = true;

  pixcore::ListElement<int> fitting_area_x;
  pixcore::ListElement<int> fitting_area_y;
  pixcore::ListElement<double> max_shift_x;
  pixcore::ListElement<double> max_shift_y;
  pixcore::ListElement<int> n_edge_cell;
  pixcore::ListElement<int> max_number_ps;
  pixcore::ListElement<double> chi_threshold;
  pixcore::ListElement<double> chi_outlier_threshold;
  int Random_Fit = 0;

  // One frame slot's useful pixels.
  struct Slot {
    int n = 0;
    std::vector<double> d, var, m, s;
  };
  std::vector<Slot> slots;
  int N = 1;                // sources of a vertex
  int direct = 0;           // the direct source of a vertex
  int dof = 0;              // degrees of freedom
  int nfunk = 0;            // evaluations
  double background = 0.0;  // B, one level for every frame
  int Background_Fit = 0;
  int have_variance = 0;
  double prf_portion = 0.0;
  double Chi_Outlier_Threshold = 0.0;  // 0: no outlier frames

 private:
  // m (and s, and B) of the vertex, leaving out source `skip` from m.
  void BuildSums(const PointSource* vertex, int skip, bool with_background);
  // The same for slot i alone.
  void SlotSums(const PointSource* vertex, int i, int skip, bool with_background);
  double Weight(const Slot& slot, int j) const {
    return have_variance ? slot.var[j] + slot.s[j] : slot.var[j];
  }
  // Sums over the useful pixels of r = d - m (m without the direct source)
  // and over the direct source's reach of its model P; w the weights.
  struct StepSums {
    double s1 = 0, sr = 0, srr = 0;   // all useful pixels: 1/w, r/w, r^2/w
    double spp = 0, sp = 0, srp = 0;  // the source's reach: P^2/w, P/w, rP/w
  };
  // `all`: the sums over every useful pixel that only the background step
  // needs (1/w and r/w) are formed too.
  StepSums DirectSums(const PointSource* vertex, bool all);
  StepSums LoneSourceSums(const PointSource& k, bool all) const;
  void PlainStep(PointSource& k, const StepSums& t, double* value);
  int ReadSwitch(char const** descriptor);
  void ParseArea(pixcore::ListElement<int>& cell, const char* axis, int* global);
  void ParseShift(pixcore::ListElement<double>& cell, int area, double* global);
  void ParseMaxNumberPS();
  void ParseChiThresholds();
  void ParseNEdge();
  int FreeParameters() const;
  // Chi-square and pixel count of one source's area in one slot.
  void AreaChi2(const PointSource& s, int slot, double* chi2, int* count) const;
  void ExcludeFrame(PointSource& s, int slot);
  void PrepareList(const PointSource* head, const FrameView& frame);
  void ListArea(PointSource& s, const FrameView& frame, int slot);
  void MapArea(PointSource& s, const FrameView& frame, int slot) const;
  void ListPixel(int index);
  bool Listed(int index) const;

  // The frame being copied: its useful pixels' indices in list order, and
  // over the frame each pixel's list position, valid where its stamp is
  // the current one. The stamps are never cleared: every frame copied
  // takes a new stamp, which makes all older entries stale at once.
  std::vector<int> indices_;
  std::vector<int> position_of_;
  std::vector<unsigned long long> stamp_of_;
  unsigned long long stamp_ = 0;
  void BackgroundStep(PointSource& k, const StepSums& t, double* value);
  // Per useful pixel of the slot in hand: inverse weight and residual
  // (room for the largest slot).
  std::vector<double> inverse_;
  std::vector<double> residual_;
  std::vector<double> terms_;  // per-pixel chi-square terms
  // Without PRF variances the weights are the data variances, fixed for a
  // detection: the search works from their inverses formed once per slot.
  void FixInverseWeights();
  class FixedWeights;
  std::vector<std::vector<double>> fixed_inverse_;
  bool inverse_fixed_ = false;
  StepSums data_sums_;  // over every useful pixel with a zero model

  // Search steps.
  enum class PassEnd { kThisFit, kPreviousFit, kGoOn };
  int BuildVertices(PointSource* head, int split, PointSource** vertices, double* values);
  PassEnd JudgePass(PointSource* head, int passes, double previous, double* values);
  void TakeBestVertex(PointSource* head, PointSource* best);
  int SplitOneSource(PointSource* head, PointSource* best);
  bool Stopped(double vb, double vw, double rtol, int* second_phase_limit);
  bool Contract(PointSource* v, double* value, TwoDPoint* center, double t, double worst);
  void Shrink(PointSource* v, double* value, const PointSource* best);
  double PerpendicularSteps(PointSource* v, double value, TwoDPoint* center, double f, double t);
  bool KeepTrialImages(const PointSource* v);
  std::vector<TwoDPoint> trial_positions_;
  std::vector<std::vector<double>> trial_images_;
  void FluxGradientStep(PointSource* v, double* value);
  double improvement_ = 1.0;  // Chi2_Improvement of the current search
  int split_ = -1;            // the chain source split in the last pass
};

// Each source's mean GRF position over the nv vertices.
void GetCenter(TwoDPoint* center, PointSource** vertices, int n, int nv);
void Swap(double& a, double& b);
// Exchanges GRF position, flux, per-source chi-square, excluded-frame
// count and pixel maps.
void Swap(PointSource& a, PointSource& b);

}  // namespace starfit
