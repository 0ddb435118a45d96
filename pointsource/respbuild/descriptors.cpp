/*
 * Holds the table of parameter names: each array gives one parameter a long name, a short name and
 * an eight-character FITS keyword, in that order. stack_descriptors() gathers the arrays an
 * ImageStack needs into one struct, whose image list goes to Load and whose other entries go to
 * the stack's parameter cells. Arrays left out of that struct are used directly, as ReadInputTable
 * does with kFluxColumn.
 */
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

// FITS keywords shorter than eight characters are stored blank-padded.
char const* kImageList[] = {"Input_Image_List", "i", "PRFINPUT"};
char const* kLog[] = {"Log_Filename", "log", "PRFLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "PRFANCIL"};
char const* kPrfFile[] = {"PRF_Filename", "op", "PRFFILNM"};
char const* kSigmaFile[] = {"PRFSigma_Filename", "ops", "PRFSGFNM"};
char const* kCoverageFile[] = {"PRFCoverage_Filename", "opc", "PRFVRFNM"};
char const* kResampleX[] = {"PRF_ResampleX_Factor", "prfXre", "PRFSAMPX"};
char const* kResampleY[] = {"PRF_ResampleY_Factor", "prfYre", "PRFSAMPY"};
char const* kAlpha[] = {"Alpha", "alpha", "PRFALPHA"};
char const* kFluxList[] = {"FluxList", "if", "PRFFLXLT"};
char const* kFluxColumn[] = {"Flux_Column_Name", "fname", "PRFYCLMN"};
char const* kStarFile[] = {"Star_File_Name", "star", "PRF_STAR"};
char const* kOutlierThreshold[] = {"Outlier_Threshold", "thr", "PRFOUTHR"};
char const* kMaxNumberOutliers[] = {"Max_Number_Outliers", "mno", "PRFMAXNO"};
char const* kMaxRatioOutliers[] = {"Max_Ratio_Outliers", "mro", "PRFMAXRO"};
char const* kMinReplacementPixels[] = {"MinNumber_Replacement_Pixels", "min", "PRFMINPX"};
char const* kRejectNaNs[] = {"Reject_NaNs", "nan", "PRFNONAN"};
char const* kMinOutlierOverlap[] = {"Min_Outlier_Overlap", "over", "PRFMNOVR"};
// The blank is part of the string: "PRFSEED" has seven letters, so one blank brings it to eight,
// just as "PRF_X" needs three.
char const* kFitSeed[] = {"Fit_Seed", "seed", "PRFSEED "};
char const* kStatusList[] = {"StatusList_File_Name", "stat", "PRFSTATS"};
char const* kZeroEdge[] = {"Zero_Edge", "edge", "PRF0EDGE"};
char const* kFitStatFile[] = {"FitStat_File_Name", "fit", "PRFFITST"};
char const* kFitX[] = {"Fit_X", "fitx", "PRFFITX "};
char const* kFitY[] = {"Fit_Y", "fity", "PRFFITY "};
char const* kCenterBoxX[] = {"Center_Box_X", "boxx", "PRFCBOXX"};
char const* kCenterBoxY[] = {"Center_Box_Y", "boxy", "PRFCBOXY"};
char const* kPrfX[] = {"PRF_X", "prfx", "PRF_X   "};
char const* kPrfY[] = {"PRF_Y", "prfy", "PRF_Y   "};
char const* kReflux[] = {"Reflux", "reflux", "REFLUX  "};

// The entries are matched to the members of StackDescriptors by position alone. They all have the
// same type, so two swapped lines, such as kFitX and kFitY, would still compile and each cell
// would silently take the other's names. The struct is built on the first call and shared by later
// callers.
const StackDescriptors& stack_descriptors() {
  static const StackDescriptors descriptors = {kImageList,
                                               kResampleX,
                                               kResampleY,
                                               kOutlierThreshold,
                                               kMaxNumberOutliers,
                                               kMaxRatioOutliers,
                                               kAlpha,
                                               kMinOutlierOverlap,
                                               kZeroEdge,
                                               kFitX,
                                               kFitY,
                                               kCenterBoxX,
                                               kCenterBoxY,
                                               kPrfX,
                                               kPrfY};
  return descriptors;
}

}  // namespace respbuild
