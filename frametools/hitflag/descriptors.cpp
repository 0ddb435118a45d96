/*
 * Defines the name triples that hitflag_main and Hitscans pass by pointer to the objects that
 * parse a parameter or echo a count. Position gives each string its role, so the order inside a
 * triple must be kept.
 */
#include "frametools/hitflag/hitflag.h"

namespace hitflag {

char const* kMask[] = {"Mask_In_Filename", "i", "HJQINMSK"};
char const* kImage[] = {"Image_In_Filename", "ii", "HJQINIMA"};
char const* kMinArea[] = {"Detection_Min_Area", "min", "HJQMINAR"};
char const* kBitPattern[] = {"Detect_Bit_Pattern", "bit", "HJQBITPT"};
char const* kLog[] = {"Log_Filename", "log", "HJQLOG"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "HJQANCIL"};
char const* kNeighborType[] = {"Neighbor_Type", "tyn", "HJQNTYPE"};
char const* kTable[] = {"Table_Out_Filename", "o", "HJQOTABL"};
char const* kDetectedPixels[] = {"N_Detected_Pixels", "", "HJQPIXLS"};
char const* kDetections[] = {"N_Detections", "", "HJQDTCTN"};
char const* kCompleteTable[] = {"Complete_Table_Out", "oc", "HJQOCOMT"};

}  // namespace hitflag
