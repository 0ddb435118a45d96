/*
 * Holds the names under which depthclip's parameters are given and echoed; options stand without
 * their dash, and DQKPLOG is padded to eight characters.
 */
#include "frametools/depthclip/depthclip.h"

namespace depthclip {

char const* kInput[] = {"Input_CoverageMap_Filename", "i", "DQKINFIL"};
char const* kOutput[] = {"Output_CoverageMap__Filename", "o", "DQKOUTFL"};
char const* kSinglePixelThreshold[] = {"Min_Single_Coverage", "mins", "DQKMINSG"};
char const* kBlockPixelThreshold[] = {"Min_Block_Coverage", "minb", "DQKMINBK"};
char const* kLog[] = {"Log_Filename", "log", "DQKPLOG "};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "DQKANCIL"};

}  // namespace depthclip
