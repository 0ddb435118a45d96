// pointcheck: the frames' pointing against the truth, before and after the
// refined pointing, and with aimtune's QA file its chi-square per degree of
// freedom.
//   pointcheck <frame list> <pointing_truth.tbl> [QAlogfile.txt]
#include <cstdio>
#include <exception>

#include "harness/harness_usage.h"
#include "harness/pointcheck.h"

int main(int argc, char** argv) {
  const int usage = harness_usage_status(
      argc, argv, 2, 3, "usage: pointcheck <frame list> <pointing_truth.tbl> [QAlogfile.txt]\n");
  if (usage >= 0) return usage;
  try {
    const PointingErrors e = pointing_errors(argv[1], argv[2]);
    std::printf(
        "Pointing error (rms over the frames' pixels): before %.3f arcsec, "
        "after %.3f arcsec\n",
        e.before_arcsec, e.after_arcsec);
    if (e.refined < e.frames) {
      std::printf("pointcheck: %d of %d frames carry no refined pointing\n", e.frames - e.refined,
                  e.frames);
    }
    if (argc == 4) {
      const double chi2 = qa_value(argv[3], "ChiSquareMinTot");
      const double dof = qa_value(argv[3], "NumDegOfFreedomTot");
      std::printf("aimtune ChiSquareMinTot / NumDegOfFreedomTot: %.2f / %.0f = %.3f\n", chi2, dof,
                  dof != 0.0 ? chi2 / dof : 0.0);
    }
    return e.refined == e.frames ? 0 : 32;
  } catch (const std::exception& ex) {
    std::printf("pointcheck: %s\n", ex.what());
    return 64;
  }
}
