/*
 * Defines the arrays of three strings by which the rest of stampcut names its parameters. The code
 * passes a whole array to a parameter cell, a File or a coordinate transformer, so the position of
 * each string carries its meaning and has to stay as it is.
 */
#include "pointsource/stampcut/stampcut.h"

namespace stampcut {

char const* kImageList[] = {"ImageListName", "i", "STCINLST"};
char const* kPointTable[] = {"PointSourceList", "ip", "STCPNTSR"};
char const* kXColumn[] = {"X_Column_Name", "xname", "STCXCLMN"};
char const* kYColumn[] = {"Y_Column_Name", "yname", "STCYCLMN"};
char const* kSingleX[] = {"SinglePoint_X", "x", "STCSINGX"};
char const* kSingleY[] = {"SinglePoint_Y", "y", "STCSINGY"};
char const* kSizeX[] = {"PostStamp_Xsize", "psx", "STCPSX"};
char const* kSizeY[] = {"PostStamp_Ysize", "psy", "STCPSY"};
char const* kTransformation[] = {"TransformationType", "tr", "STCTRANS"};
char const* kGrf[] = {"GRF_Filename", "grf", "STCGRF"};
char const* kRefined[] = {"Use_Refined_Pointing", "refpoint", "STCREFIN"};
char const* kStackPrefix[] = {"Output_Stack_Prefix", "os", "STCRAPRE"};
char const* kCubePrefix[] = {"Output_Cube_Prefix", "oc", "STCPOPRE"};
char const* kTablePrefix[] = {"Output_Table_Prefix", "ot", "STCPAPRE"};
char const* kOutputList[] = {"OutputListFileName", "olist", "STCOUTLI"};
char const* kPMask[] = {"PMaskFileName", "pm", "SFTPMASK"};
char const* kPMaskValue[] = {"PMask_Value", "pv", "SFTPMTHR"};
char const* kNMasks[] = {"N_Masks", "nmask", "SFTNUMMA"};
// The mask entries are stems to which the number of the mask is added: -m1 and -mv1 belong to the
// first mask list, -m2 and -mv2 to the second.
char const* kMaskList[] = {"Mask_Filename_List_", "m", "SFTMASK"};
char const* kMaskValue[] = {"Mask_Value_", "mv", "SFTMTHR"};
char const* kLog[] = {"Log_Filename", "log", "STCLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "STCANCIL"};

}  // namespace stampcut
