// starfit's parameters: one descriptor {namelist key, command-line option,
// FITS keyword} per parameter. Every reader, the usage text and the check
// of command-line options take the names from here.
#pragma once

namespace pixcore {
class ToolUsage;
}

namespace starfit {

using Descriptor = char const* [3];

// Files, lists and maps.
extern Descriptor ImageListLabel;       // ImageListName
extern Descriptor InDetectLabel;        // InDetectList
extern Descriptor OutExtractLabel;      // OutExtractList
extern Descriptor SigmaListLabel;       // SigmaFilenameList
extern Descriptor PMaskLabel;           // PMaskFileName
extern Descriptor PMaskValueLabel;      // PMask_Value
extern Descriptor NMasksLabel;          // N_Masks
extern Descriptor MaskListLabel;        // Mask_Filename_List_ (numbered)
extern Descriptor MaskValueLabel;       // Mask_Value_ (numbered)
extern Descriptor GainCorrectionLabel;  // GainCorrectionImage
extern Descriptor TileMapLabel;         // TileMapFilename
extern Descriptor TilelinkLabel;        // TilelinkFilename
extern Descriptor OutTilelinkLabel;     // OutTilelinkFilename
extern Descriptor QaLabel;              // qa_Filename
extern Descriptor BadImagesMapLabel;    // BadImages_Map
extern Descriptor LogLabel;             // Log_Filename
extern Descriptor AncillaryLabel;       // Ancillary_File_Path
extern Descriptor CoverageMapLabel;     // CoverageMap_Filename
extern Descriptor TileCovListLabel;     // TileCovList_Filename

// Run parameters of Process.
extern Descriptor InputTypeLabel;  // InputType
extern Descriptor ModeLabel;       // Mode
extern Descriptor DitherPixelFractionLabel;
extern Descriptor DeblendDitherPixelFractionLabel;
extern Descriptor DitherFluxFractionLabel;
extern Descriptor SimplexNewFtolLabel;
extern Descriptor MinimizeFtolLabel;
extern Descriptor MinimizeFtolSuccessLabel;
extern Descriptor SimplexDeltaLabel;
extern Descriptor MaxNIterationLabel;         // Max_N_Iteration
extern Descriptor MaxNSuccessIterationLabel;  // Max_N_Success_Iteration
extern Descriptor UserInputLabel;             // User_Input
extern Descriptor AngularDistanceLabel;       // Angular_Distance
extern Descriptor UsePhoterrLabel;            // Use_Photerr_for_SNR
extern Descriptor GainForSnrLabel;            // Gain_for_SNR
extern Descriptor AvgBkgForSnrLabel;          // Avg_Bkg_for_SNR
extern Descriptor ReadnoiseForSnrLabel;       // Readnoise_for_SNR

// The point-source table and the fitting loop.
extern Descriptor OutputRaDecLabel;      // Output_RA_Dec
extern Descriptor RhoMaxLabel;           // RHO_MAX
extern Descriptor MarginalImagesLabel;   // Marginal_Images_Number
extern Descriptor Chi2ImprovementLabel;  // Chi2_Improvement

// The fitting engine.
extern Descriptor FittingAreaXLabel;         // Fitting_Area_X
extern Descriptor FittingAreaYLabel;         // Fitting_Area_Y
extern Descriptor MaxShiftXLabel;            // MaxShift_X
extern Descriptor MaxShiftYLabel;            // MaxShift_Y
extern Descriptor MaxNumberPSLabel;          // Max_Number_PS
extern Descriptor ChiThresholdLabel;         // Chi_Threshold
extern Descriptor ChiOutlierThresholdLabel;  // Chi_Outlier_Threshold
extern Descriptor NEdgeLabel;                // N_Edge
extern Descriptor RandomFitLabel;            // Random_Fit
extern Descriptor BackgroundFitLabel;        // Background_Fit

// The PRF table.
extern Descriptor PSFMapLabel;               // PSF_Map
extern Descriptor PRFMapLabel;               // PRF_Map
extern Descriptor PRFResampleXLabel;         // PRF_ResampleX_Factor
extern Descriptor PRFResampleYLabel;         // PRF_ResampleY_Factor
extern Descriptor NormalizationRadiusLabel;  // Normalization_Radius

// Frame geometry, bad-source masks and the signal-to-noise estimate.
extern Descriptor UseRefinedPointingLabel;  // Use_Refined_Pointing
extern Descriptor GRFLabel;                 // GRF_Filename
extern Descriptor BadMaskListLabel;         // BadMask_List
extern Descriptor NoiseLabel;               // NoiseFilename
extern Descriptor NoiseListLabel;           // NoiseFilenameList

// All of the above, for checks that go over every parameter.
extern char const** const kAllDescriptors[];
extern const int kDescriptorCount;

// The command-line table: the usage text and the options starfit knows.
const pixcore::ToolUsage& usage_table();

}  // namespace starfit
