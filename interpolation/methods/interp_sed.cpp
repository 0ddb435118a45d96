// Spectral-mode cubic regridding: area overlap onto the grid as read, then
// one-row cubic convolution from that auxiliary frame onto the grid
// resampled along the slit.
#include "interpolation/methods/interp_sed.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "interpolation/methods/cubic.h"
#include "support/polygon/nanvalue.h"

namespace {

// Each factor is clamped and widened before the product, so a zero or negative size on either axis
// gives 0 and a large image does not overflow int.
std::size_t sub_image_size(const RegridOptions* o) {
  const std::size_t x = o->image_x > 0 ? static_cast<std::size_t>(o->image_x) : 0;
  const std::size_t y = o->image_y > 0 ? static_cast<std::size_t>(o->image_y) : 0;
  return x * y;
}

// Fills v with n copies of value; false (message, status) when it cannot.
bool make_array(std::vector<double>* v, std::size_t n, double value, const char* message,
                ModuleStatus* status) {
  // assign sets the length to exactly n. It throws bad_alloc when memory runs out and length_error
  // when n exceeds max_size; both end in the same message and status.
  try {
    v->assign(n, value);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::printf("%s", message);
  status->code = kSedNoMemory;
  return false;
}

// The auxiliary frame of pass 1: image and uncertainty NaN, coverage 0.
struct AuxFrame {
  std::vector<double> image, unc, covg;
};

// The && chain stops at the first failure, so only one message is printed. Without uncertainties
// aux->unc stays empty, and run_pass_1 repeats the same test before it passes that array on.
bool make_aux(std::size_t n, bool with_unc, AuxFrame* aux, ModuleStatus* status) {
  const double blank = nanvalue_blank_double();
  return make_array(&aux->image, n, blank, "Error in allocating memory for output image \n",
                    status) &&
         (!with_unc ||
          make_array(&aux->unc, n, blank,
                     "Error in allocating memory for output uncertainty image \n", status)) &&
         make_array(&aux->covg, n, 0.0, "Error in allocating memory for output coverage map \n",
                    status);
}

// The driver's output arrays made anew for a larger pass-2 sub-image, filled
// as the driver fills them for method 4.
bool renew_outputs(const RegridOptions* o, std::size_t n, std::vector<double>* out,
                   std::vector<double>* out_unc, std::vector<double>* covg,
                   std::vector<double>* bad_covg, ModuleStatus* status) {
  const double fill = o->conserve_flux ? 0.0 : nanvalue_blank_double();
  return make_array(out, n, fill, "Error in allocating memory for output image \n", status) &&
         (!o->unc_present || out_unc == nullptr ||
          make_array(out_unc, n, fill,
                     "Error in allocating memory for output uncertainty image \n", status)) &&
         make_array(covg, n, 0.0, "Error in allocating memory for output coverage map \n",
                    status) &&
         make_array(bad_covg, n, 0.0,
                    "Error in allocating memory for output bad coverage map  \n", status);
}

// A null vector counts as fitting, so an absent out_unc does not by itself force new arrays.
bool fits(const std::vector<double>* v, std::size_t n) { return v == nullptr || v->size() >= n; }

// Pass 1 on the unrefined input: the fine resolution is off for the call.
void run_pass_1(RegridOptions* opts, const ModuleStatus* status, const RegridFrame* frame,
                const TwoPlaneRecord* rec, const double* image, const double* unc, AuxFrame* aux,
                const SedPassSteps& steps) {
  // opts belongs to the caller, so the saved value has to go back before anything after pass 1
  // reads it.
  const int fineres = opts->fineres;
  opts->fineres = 0;
  const bool with_unc = opts->unc_present && unc != nullptr;
  steps.interp_1(opts, status, frame, rec, image, with_unc ? unc : nullptr, aux->image.data(),
                 with_unc ? aux->unc.data() : nullptr, aux->covg.data());
  opts->fineres = fineres;
}

}  // namespace

void do_interp_sed(RegridOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                   RegridFrame* frame, const double* image, const double* unc,
                   std::vector<double>* out, std::vector<double>* out_unc,
                   std::vector<double>* covg, std::vector<double>* bad_covg, WorldCoor** grf,
                   const SedPassSteps& steps) {
  if (module_inherits_failure(status)) return;
  const bool with_unc = opts->unc_present && unc != nullptr;
  const std::size_t n1 = sub_image_size(opts);
  AuxFrame aux;
  if (!make_aux(n1, with_unc, &aux, status)) return;
  // Pass 1 needs the mapping onto the grid as read, and the geometry step then rebuilds this copy.
  // Each exit after that step has to release it.
  TwoPlaneRecord rec = *plane;
  run_pass_1(opts, status, frame, &rec, image, unc, &aux, steps);

  // The flag and the auxiliary size are set before the geometry step, which overwrites image_x and
  // image_y; afterwards the pass-1 size could no longer be taken from opts.
  opts->sed_second_pass = 1;
  frame->aux_nx = opts->image_x;
  frame->aux_ny = opts->image_y;
  steps.geometry(opts, &rec, grf, status);
  if (status->code != 0) {
    Release_TwoPlane(&rec);
    return;
  }
  const std::size_t n2 = sub_image_size(opts);
  if (status->verbose)
    std::printf("new size %d old size %d\n", static_cast<int>(n2), static_cast<int>(n1));
  // With a pass-1 sub-image of 100 x 50 = 5000 values, a pass-2 one of 40 x 50 = 2000 uses the
  // front of the arrays, which keep their length, while 200 x 50 = 10000 needs new ones. The
  // extent of the result is therefore image_x * image_y, not size().
  const bool reuse = n2 <= n1 && fits(out, n2) && fits(covg, n2) && fits(bad_covg, n2) &&
                     (!with_unc || fits(out_unc, n2));
  // A failure part-way leaves the arrays already renewed at the new size and the rest at the old
  // one.
  if (!reuse && !renew_outputs(opts, n2, out, out_unc, covg, bad_covg, status)) {
    Release_TwoPlane(&rec);
    return;
  }
  const bool unc_out = with_unc && out_unc != nullptr;
  // Pass 2 reads the auxiliary image and uncertainty; the pass-1 coverage is not handed on.
  do_interp_4(opts, status, &rec, frame, aux.image.data(), unc_out ? aux.unc.data() : nullptr,
              out->data(), unc_out ? out_unc->data() : nullptr, covg->data(), bad_covg->data());
  Release_TwoPlane(&rec);
}
