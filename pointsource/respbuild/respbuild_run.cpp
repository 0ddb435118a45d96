// respbuild's driver: set-up, the stack of stamps, the outputs' names, the
// parameters, then the processing steps in their order.
#include <cstdio>
#include <memory>

#include "pixcore/fits_output_image.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_output.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

namespace {

using pixcore::object;

char const* kFitColumns[] = {"image_id",     "sigma2",   "chi2",    "sigma_outlier",
                             "chi2_outlier", "x_center", "y_center"};

// The PRF, its uncertainty and its coverage, named in that order.
struct PrfImages {
  pixcore::FitsOutputImage sigma{kSigmaFile, pixcore::kPixelFloat, pixcore::kOptionalFatal};
  pixcore::FitsOutputImage prf{kPrfFile, pixcore::kPixelFloat, pixcore::kRequired};
  pixcore::FitsOutputImage coverage{kCoverageFile, pixcore::kPixelInt, pixcore::kOptionalFatal};

  void Parse() {
    prf.Parse();
    sigma.Parse();
    coverage.Parse();
  }
};

// The two run switches outside the stack, each echoed as an int.
struct RunSwitches {
  int fit_seed = 0;  // 0: the processor clock; negative: no fit
  int reflux = 1;    // nonzero: every stamp divided by its flux
};

int echoed_int(char const** descriptor, int fallback) {
  object owner;
  pixcore::ListElement<int> cell(descriptor);
  cell.Parse(&owner);
  if (!cell.have_value) cell.set_value(fallback);
  object::Stat.list.Add(&cell, pixcore::kTypeInt);
  return cell.value;
}

RunSwitches parse_switches() {
  RunSwitches switches;
  switches.fit_seed = echoed_int(kFitSeed, 0);
  switches.reflux = echoed_int(kReflux, 1);
  return switches;
}

}  // namespace

int respbuild_main(int argc, char** argv) {
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "PRFPROC", "RESPBUILD", "PRF Estimation", "PRF", 2.4, kLog,
                 kAncillary);
  pixcore::TableOutputList fit_table(kFitStatFile, pixcore::kOptionalQuiet, 7, kFitColumns,
                                     "irriirr", 0);
  auto stack = std::make_unique<ImageStack>(stack_descriptors(), pixcore::kRequired);
  if (stack->image_count == 0) {
    std::printf("No images left to process\n");
    stack.reset();
    object::Stat.code = code::kNoImagesLeft;
    object::Stat.Exit();
    return code::kNoImagesLeft;
  }
  PrfImages images;
  images.Parse();
  stack->Parse();
  stack->AddParameterToOutputList();
  fit_table.Parse();
  if (fit_table.filename->have_value) fit_table.MakeEssential();
  const RunSwitches switches = parse_switches();
  stack->ComputeCentroids();
  // A fit that cannot start ends the run at once: no log, no output.
  if (!stack->FluxPositionFit(switches.fit_seed, fit_table)) return code::kFitCannotStart;
  if (switches.reflux != 0) stack->Deflux();
  // The outlier search at one sample per pixel, then the grids of the PRF.
  stack->AllocatePRFMemory(1);
  stack->BicubicPRF();
  stack->DetectOutliers();
  stack->ProjectOutliers();
  stack->WriteIndividualPRF(2);
  stack->AllocatePRFMemory(0);
  stack->BicubicPRF();
  stack->WriteIndividualPRF(1);
  fit_table.Open("w");
  fit_table.WriteAll();
  fit_table.Close();
  stack.reset();
  object::Stat.Exit();
  return 0;
}

}  // namespace respbuild
