/*
 * Holds the string triples that tie hitscan's parameters to their outside names. Position alone
 * gives a string its role, and each keyword keeps to the eight characters FITS allows. The node
 * constructor and the image and mask objects in hitscan_main take the arrays as bare pointers, so
 * a dropped or swapped string still compiles.
 */
#include "frametools/hitscan/hitscan.h"

namespace hitscan {

char const* kImage[] = {"FITS_In_Filename", "i", "ZKTINFIL"};
char const* kStatusMask[] = {"StatusMask_Filename", "im", "ZKTINSTM"};
char const* kRadHitMask[] = {"RadHitMask_Filename", "ir", "ZKTINRHM"};
// Given as a bit position from 0 to 15, which take_hit_bit turns into the mask value: 4 becomes
// 16.
char const* kRadHitBit[] = {"RadHit_Bit", "ib", "ZKTINRHB"};
char const* kMaxArea[] = {"Detection_Max_Area", "max", "ZKTMAXAR"};
char const* kMinArea[] = {"Streak_Min_Area", "min", "ZKTMINAR"};
char const* kStreakness[] = {"Streakness", "str", "ZKTSTREA"};
char const* kStreakThickness[] = {"Streak_Thickness", "thick", "ZKTSTRTH"};
char const* kStreakRectangle[] = {"Streak_Rectangle", "rect", "ZKTSTRRT"};
char const* kSegmentationThreshold[] = {"Segmentation_Threshold", "segthr", "ZKTTHRES"};
char const* kRadhitThreshold[] = {"Radhit_Threshold", "rhthr", "ZKTRHTHR"};
char const* kInputType[] = {"Input_Type", "tyi", "ZKTITYPE"};
char const* kLog[] = {"Log_Filename", "log", "ZKTLOG"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "ZKTANCIL"};
char const* kNMasks[] = {"N_Masks", "nmask", "ZKTNUMMA"};
char const* kMaskValue[] = {"Mask_Value_", "mv", "ZKTMTHR"};
char const* kMask[] = {"Mask_Filename_", "m", "ZKTMASK"};
char const* kNeighborType[] = {"Neighbor_Type", "tyn", "ZKTNTYPE"};
char const* kEffectiveThreshold[] = {"Effective_Threshold", "", "ZKTEFFTH"};
char const* kEffectiveRadhitThreshold[] = {"Effective_RadhitThreshold", "", "ZKTEFRHT"};
char const* kDetectSmall[] = {"Detect_Small_RadHits", "small", "ZKTSMALL"};
char const* kDetectStreak1[] = {"Detect_Streak_1", "streak1", "ZKTSTRK1"};
char const* kDetectStreak2[] = {"Detect_Streak_2", "streak2", "ZKTSTRK2"};

}  // namespace hitscan
