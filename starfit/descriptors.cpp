/*
 * Defines the names by which each starfit parameter is known, plus a master list over the same
 * tables. A descriptor is an array of three string pointers, and kAllDescriptors holds the address
 * of each one's first string, so a check can walk them all without naming them. The data are
 * literals and addresses of static arrays, so they are in place before constructors of global
 * objects run. A new parameter needs three matching edits: its definition here, its extern line in
 * the header and its entry in the list.
 */
#include "starfit/descriptors.h"

namespace starfit {

// The position of a string carries its meaning, and swapping two of them still compiles because
// all three have the same type. An option identifies its parameter only as a whole string: i is
// also the start of id, ic, iclist and itype.
Descriptor ImageListLabel = {"ImageListName", "i", "SFTINLST"};
Descriptor InDetectLabel = {"InDetectList", "id", "SFTDETIN"};
Descriptor OutExtractLabel = {"OutExtractList", "o", "SFTOUEXT"};
Descriptor SigmaListLabel = {"SigmaFilenameList", "sigma", "SFTSIGMA"};
Descriptor PMaskLabel = {"PMaskFileName", "pm", "SFTPMASK"};
Descriptor PMaskValueLabel = {"PMask_Value", "pv", "SFTPMTHR"};
Descriptor NMasksLabel = {"N_Masks", "nmask", "SFTNUMMA"};
// The key is a stem whose trailing underscore is followed by a number, and Mask_Value_ below works
// the same way. The seven-character keyword leaves one place within the eight characters of a
// standard FITS keyword.
Descriptor MaskListLabel = {"Mask_Filename_List_", "m", "SFTMASK"};
Descriptor MaskValueLabel = {"Mask_Value_", "mv", "SFTMTHR"};
Descriptor GainCorrectionLabel = {"GainCorrectionImage", "gain", "SFTGAINC"};
// The trailing blank pads the keyword to the eight characters of a FITS keyword field, so an exact
// comparison with the unpadded text fails.
Descriptor TileMapLabel = {"TileMapFilename", "tmap", "SFTTMAP "};
Descriptor TilelinkLabel = {"TilelinkFilename", "tlink", "SFTTLINK"};
Descriptor OutTilelinkLabel = {"OutTilelinkFilename", "otlink", "SFTOTLNK"};
Descriptor QaLabel = {"qa_Filename", "qa", "SFTQAFNM"};
Descriptor BadImagesMapLabel = {"BadImages_Map", "badmap", "SFTBADMP"};
Descriptor LogLabel = {"Log_Filename", "log", "SFTLOGFI"};
Descriptor AncillaryLabel = {"Ancillary_File_Path", "a", "SFTANCIL"};
Descriptor CoverageMapLabel = {"CoverageMap_Filename", "ic", "SFTCOVMP"};
Descriptor TileCovListLabel = {"TileCovList_Filename", "iclist", "SFTICLIS"};

Descriptor InputTypeLabel = {"InputType", "itype", "SFTINTYP"};
Descriptor ModeLabel = {"Mode", "mode", "SFTMODE "};
Descriptor DitherPixelFractionLabel = {"DitherPixelFraction", "ditherp", "SFTDITHP"};
Descriptor DeblendDitherPixelFractionLabel = {"DeblendDitherPixelFraction", "ditherpb", "SFTDITHB"};
Descriptor DitherFluxFractionLabel = {"DitherFluxFraction", "ditherf", "SFTDITHF"};
Descriptor SimplexNewFtolLabel = {"SimplexNewFtol", "snftol", "SFTNEWFT"};
Descriptor MinimizeFtolLabel = {"MinimizeFtol", "minftol", "SFTMINFT"};
Descriptor MinimizeFtolSuccessLabel = {"MinimizeFtolSuccess", "minftolsuc", "SFTMINFS"};
Descriptor SimplexDeltaLabel = {"SimplexDelta", "simdelta", "SFTSIMDT"};
Descriptor MaxNIterationLabel = {"Max_N_Iteration", "nmax", "SFTMAXIT"};
Descriptor MaxNSuccessIterationLabel = {"Max_N_Success_Iteration", "nmaxsuc", "SFTMXSIT"};
Descriptor UserInputLabel = {"User_Input", "ui", "SFTNUSER"};
Descriptor AngularDistanceLabel = {"Angular_Distance", "ang", "SFTANGDIST"};
Descriptor UsePhoterrLabel = {"Use_Photerr_for_SNR", "usephoterr", "SFTUSEPH"};
Descriptor GainForSnrLabel = {"Gain_for_SNR", "gainsnr", "SFTGAINS"};
Descriptor AvgBkgForSnrLabel = {"Avg_Bkg_for_SNR", "avgbkgsnr", "SFTABKGS"};
Descriptor ReadnoiseForSnrLabel = {"Readnoise_for_SNR", "readnsnr", "SFTREADS"};

Descriptor OutputRaDecLabel = {"Output_RA_Dec", "radec", "SFTRADEC"};
Descriptor RhoMaxLabel = {"RHO_MAX", "rhomax", "SFTRHOMX"};
Descriptor MarginalImagesLabel = {"Marginal_Images_Number", "marg", "SFTMARGN"};
Descriptor Chi2ImprovementLabel = {"Chi2_Improvement", "chi2_impr", "SFTCHIIM"};

Descriptor FittingAreaXLabel = {"Fitting_Area_X", "fitx", "SFTFITX "};
Descriptor FittingAreaYLabel = {"Fitting_Area_Y", "fity", "SFTFITY "};
Descriptor MaxShiftXLabel = {"MaxShift_X", "maxsx", "SFTSHIFTX "};
Descriptor MaxShiftYLabel = {"MaxShift_Y", "maxsy", "SFTSHIFTY "};
Descriptor MaxNumberPSLabel = {"Max_Number_PS", "max", "SFTMAXPS"};
Descriptor ChiThresholdLabel = {"Chi_Threshold", "chi", "SFTCHITH"};
Descriptor ChiOutlierThresholdLabel = {"Chi_Outlier_Threshold", "chi_out", "SFTCHOTH"};
Descriptor NEdgeLabel = {"N_Edge", "edge", "SFTNEDGE"};
Descriptor RandomFitLabel = {"Random_Fit", "random", "SFTRANDM"};
Descriptor BackgroundFitLabel = {"Background_Fit", "back", "SFTBCKFT"};

Descriptor PSFMapLabel = {"PSF_Map", "psfi", "SFTPSFIN"};
Descriptor PRFMapLabel = {"PRF_Map", "prfi", "SFTPRFIN"};
// Both resampling keywords spell PSF although key and option say PRF, so searching a header for
// PRF misses them.
Descriptor PRFResampleXLabel = {"PRF_ResampleX_Factor", "prfXre", "SFTPSFXR"};
Descriptor PRFResampleYLabel = {"PRF_ResampleY_Factor", "prfYre", "SFTPSFYR"};
Descriptor NormalizationRadiusLabel = {"Normalization_Radius", "norm_rad", "SFTNORMR"};

Descriptor UseRefinedPointingLabel = {"Use_Refined_Pointing", "refpoint", "SFTREFIN"};
Descriptor GRFLabel = {"GRF_Filename", "grf", "SFTGRFFI"};
Descriptor BadMaskListLabel = {"BadMask_List", "badmask", "SFTBADMK"};
Descriptor NoiseLabel = {"NoiseFilename", "noise", "SFTNOISE"};
Descriptor NoiseListLabel = {"NoiseFilenameList", "noiselist", "SFTNOISL"};

// Each entry is a descriptor decayed to a pointer to its first string, so entry e gives e[0], e[1]
// and e[2]. A parameter left out here still compiles and works by its own name, but loops over the
// list skip it. The extern declaration in the header gives this const array external linkage.
char const** const kAllDescriptors[] = {
    ImageListLabel, InDetectLabel, OutExtractLabel, SigmaListLabel, PMaskLabel, PMaskValueLabel,
    NMasksLabel, MaskListLabel, MaskValueLabel, GainCorrectionLabel, TileMapLabel, TilelinkLabel,
    OutTilelinkLabel, QaLabel, BadImagesMapLabel, LogLabel, AncillaryLabel, CoverageMapLabel,
    TileCovListLabel, InputTypeLabel, ModeLabel, DitherPixelFractionLabel,
    DeblendDitherPixelFractionLabel, DitherFluxFractionLabel, SimplexNewFtolLabel,
    MinimizeFtolLabel, MinimizeFtolSuccessLabel, SimplexDeltaLabel, MaxNIterationLabel,
    MaxNSuccessIterationLabel, UserInputLabel, AngularDistanceLabel, UsePhoterrLabel,
    GainForSnrLabel, AvgBkgForSnrLabel, ReadnoiseForSnrLabel, OutputRaDecLabel, RhoMaxLabel,
    MarginalImagesLabel, Chi2ImprovementLabel, FittingAreaXLabel, FittingAreaYLabel,
    MaxShiftXLabel, MaxShiftYLabel, MaxNumberPSLabel, ChiThresholdLabel, ChiOutlierThresholdLabel,
    NEdgeLabel, RandomFitLabel, BackgroundFitLabel, PSFMapLabel, PRFMapLabel, PRFResampleXLabel,
    PRFResampleYLabel, NormalizationRadiusLabel, UseRefinedPointingLabel, GRFLabel,
    BadMaskListLabel, NoiseLabel, NoiseListLabel,
};
// Computed here because the header declares the array without a bound, where sizeof cannot be
// applied. With 8-byte pointers the 60 entries take 480 bytes, and 480 / 8 = 60.
const int kDescriptorCount = static_cast<int>(sizeof kAllDescriptors / sizeof kAllDescriptors[0]);

}  // namespace starfit
