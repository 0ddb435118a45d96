/*
 * Defines the string triples that describe the parameters of starodds, from the mode and the input
 * image to the kernel, masks and outputs. The descriptors are passed on as plain pointers, as the
 * Kernel constructor does with its size and factor arguments, so the position of a string within
 * its triple carries the meaning and must not change.
 */
#include "pointsource/starodds/starodds.h"

namespace starodds {

char const* kMode[] = {"Mode", "mode", "SODMODE "};
char const* kNoiseType[] = {"Noise_Type", "noise", "SODNOISE"};
char const* kInput[] = {"FITS_In_Filename", "i", "SODINFIL"};
char const* kMapOutput[] = {"SOD_Out_Filename", "o", "SODSODFL"};
char const* kFilteredOutput[] = {"Filtered_Out_Filename", "of", "SODFLTFL"};
char const* kPrfInput[] = {"PRF_In_Filename", "prfi", "SODPRFIN"};
char const* kPrfXsize[] = {"PRF_Xsize", "x", "SODPRF_X"};
char const* kPrfYsize[] = {"PRF_Ysize", "y", "SODPRF_Y"};
char const* kPrfXFactor[] = {"PRF_ResampleX_Factor", "xre", "SODPRFXR"};
char const* kPrfYFactor[] = {"PRF_ResampleY_Factor", "yre", "SODPRFYR"};
char const* kPrfOutput[] = {"PRF_Out_Filename", "prfo", "SODPRFOU"};
char const* kNMasks[] = {"N_Masks", "nmask", "SODNUMMA"};
// The key ends in an underscore and the last string has seven characters, as in kMaskValue, where
// the other non-empty ones are padded or cut to eight.
char const* kMask[] = {"Mask_Filename_", "m", "SODMASK"};
char const* kMaskValue[] = {"Mask_Value_", "mv", "SODMTHR"};
char const* kSigma[] = {"Sigma_Filename", "si", "SODSIG  "};
char const* kApriori[] = {"Apriori_Probability", "apr", "SODAPRIO"};
char const* kZeroBack[] = {"Zero_Back", "0", ""};
char const* kOption[] = {"Option", "op", "SODOPTIN"};
char const* kLog[] = {"Log_Filename", "log", "SODONFIL"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "SODANCIL"};

}  // namespace starodds
