/*
 * Defines the string triples by which hitcount's inputs, output tables and numeric settings are
 * identified. The run hands a whole array to the object that handles the parameter: kMaskList goes
 * to the mask list's File, and each histogram takes four. The strings are told apart by position
 * alone, so their order must hold, and the third has to stay within a FITS keyword's eight
 * characters.
 */
#include "frametools/hitcount/hitcount.h"

namespace hitcount {

char const* kMaskList[] = {"MaskList_Filename", "i", "KTQIMFIL"};
char const* kImageList[] = {"ImageList_Filename", "ii", "KTQIIFIL"};
char const* kStatTable[] = {"StatTable_Filename", "os", "KTQOUTST"};
char const* kRHSizeTable[] = {"RHSizeTable_Filename", "or", "KTQOUTRH"};
char const* kRHEnergyVSSizeTable[] = {"RHEnergyVSSizeTable_Filename", "oevs", "KTQENVSS"};
char const* kRHEnergyTable[] = {"RHEnergyTable_Filename", "ore", "KTQRHENR"};
char const* kPixelEnergyTable[] = {"PixelEnergyTable_Filename", "ope", "KTQPXENR"};
char const* kPixelFrameTable[] = {"PixelFrameTable_Filename", "opf", "KTQPXFRM"};
char const* kLog[] = {"Log_Filename", "log", "KTQLOG"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "KTQANCIL"};
char const* kNeighborType[] = {"Neighbor_Type", "tyn", "KTQNTYPE"};
char const* kBitPattern[] = {"Bit_Pattern", "bits", "KTQBITS"};
// The run sets this one itself, from the line count of the mask list.
char const* kNInputMasks[] = {"N_Input_Masks", "nmasks", "KTQNMSKS"};
char const* kRHNBins[] = {"RH_N_Bins", "rhnbins", "KTQRHNBN"};
char const* kRHMaxEnergy[] = {"RH_Max_Energy", "rhmaxe", "KTQRHMXE"};
char const* kRHMinEnergy[] = {"RH_Min_Energy", "rhmine", "KTQRHMNE"};
char const* kPixelNBins[] = {"Pixel_N_Bins", "pixnbins", "KTQPXNBN"};
char const* kPixelMaxEnergy[] = {"Pixel_Max_Energy", "pixmaxe", "KTQPXMXE"};
char const* kPixelMinEnergy[] = {"Pixel_Min_Energy", "pixmine", "KTQPXMNE"};

}  // namespace hitcount
