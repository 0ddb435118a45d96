/*
 * Defines the parameter descriptors and the column indices shared across the run.
 * ReadDetectionColumns chooses the table layout by USER_INPUT and then sets the indices, where a
 * negative value means the column is absent.
 */
#include "pointsource/tilelink/tilelink.h"

namespace tilelink {

char const* kImageList[] = {"ImageListName", "i", "TLKINLST"};
char const* kDetectList[] = {"InDetectList", "id", "TLKDETIN"};
char const* kMapName[] = {"OutTilelinkFilename", "odetmap", "TLKODMAP"};
char const* kGrf[] = {"GRF_Filename", "grf", ""};
char const* kUserInput[] = {"User_Input", "ui", "TLKUSERIN"};
char const* kEdge[] = {"N_Edge", "edge", "TLKNEDGE"};
char const* kRefined[] = {"Use_Refine_Pointing", "refpoint", ""};
char const* kLog[] = {"Log_Filename", "log", "TLKLOGFI"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "TLKANCIL"};

int USER_INPUT = 0;
int x_column = 0;
int y_column = 0;
int tile_id_column = 0;
int src_id_column = 0;

}  // namespace tilelink
