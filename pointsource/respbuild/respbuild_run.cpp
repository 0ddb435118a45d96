// respbuild's driver: set-up, the stack of stamps, the outputs' names, the
// parameters, then the processing steps in their order and the outputs.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/fits_output_image.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_output.h"
#include "pointsource/respbuild/respbuild.h"
#include "support/output/output_file.h"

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
  // Each named image written whole, the echo as far as it has grown.
  void Write() {
    for (pixcore::FitsOutputImage* image : {&prf, &sigma, &coverage}) {
      image->Open("w");
      image->WriteAll();
      image->Close();
    }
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

// A file name as given, read without an echo ("" when absent).
std::string quiet_name(char const** descriptor) {
  object owner;
  pixcore::StringCell cell(descriptor);
  cell.Parse(&owner);
  return cell.have_value ? cell.value : "";
}

std::string given_name(const object& output) {
  return output.filename != nullptr && output.filename->have_value ? output.filename->value : "";
}

// Every output the run may write, compared with the image list and the
// stamps before anything is written: an output over an input of the run
// is refused, as it would be read after it was replaced.
void refuse_outputs_over_inputs(const ImageStack& stack, const PrfImages& images,
                                const pixcore::TableOutputList& fit_table) {
  std::vector<std::string> outputs = {given_name(images.prf),      given_name(images.sigma),
                                      given_name(images.coverage), given_name(fit_table),
                                      quiet_name(kStarFile),       quiet_name(kStatusList)};
  if (object::Stat.debug) {
    for (int n = 1; n <= stack.image_count; ++n) {
      outputs.push_back("prf_" + std::to_string(n) + ".fits");
      outputs.push_back("prf_cov_" + std::to_string(n) + ".fits");
    }
  }
  std::vector<std::string> inputs = stack.ListNames();
  inputs.push_back(quiet_name(kImageList));
  for (const std::string& out : outputs) {
    if (out.empty()) continue;
    for (const std::string& in : inputs) {
      if (!skyweave::same_file(out, in)) continue;
      object owner;
      object::Stat.PrintErrorMessage(&owner, "output would replace its input", out.c_str(),
                                     code::kOutputOverInput);
    }
  }
}

// The tables that say why each stamp was left out, then status 11.
void end_without_stamps(ImageStack& stack, pixcore::TableOutputList& fit_table) {
  std::printf("No images left to process\n");
  fit_table.Open("w");
  fit_table.WriteAll();
  fit_table.Close();
  stack.WriteStatusList(kImageList, kStatusList);
  object::Stat.code = code::kNoImagesLeft;
  object::Stat.Exit();
}

// Steps 12 to 16: the outlier search at one sample per pixel, then the
// grids of the PRF; false when no stamp is left before a resampling.
bool resample(ImageStack& stack) {
  stack.AllocatePRFMemory(1);
  if (stack.UsableCount() == 0) return false;
  stack.BicubicPRF();
  stack.DetectOutliers();
  stack.ProjectOutliers();
  stack.WriteIndividualPRF(2);
  stack.AllocatePRFMemory(0);
  if (stack.UsableCount() == 0) return false;
  stack.BicubicPRF();
  stack.WriteIndividualPRF(1);
  return true;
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
  refuse_outputs_over_inputs(*stack, images, fit_table);
  stack->ComputeCentroids();
  // A fit that cannot start ends the run at once: no log, no output.
  if (!stack->FluxPositionFit(switches.fit_seed, fit_table)) return code::kFitCannotStart;
  if (switches.reflux != 0) stack->Deflux();
  if (!resample(*stack)) end_without_stamps(*stack, fit_table);
  stack->AveragePRF(images.prf, images.sigma, images.coverage);
  images.Write();
  fit_table.Open("w");
  fit_table.WriteAll();
  fit_table.Close();
  const bool star_written = stack->WriteStar(images.prf.fdata, kStarFile);
  stack->WriteStatusList(kImageList, kStatusList);
  if (!star_written) {
    object owner;
    object::Stat.PrintErrorMessage(
        &owner, "the PRF does not sum to a positive value at the pixel scale: no star image",
        code::kOutOfRange);
  }
  stack.reset();
  object::Stat.Exit();
  return 0;
}

}  // namespace respbuild
