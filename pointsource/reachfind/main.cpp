// reachfind: fitting-area sizes per source, appended to a copy of the table.
#include "pointsource/reachfind/reachfind.h"

int main(int argc, char** argv) { return reachfind::reachfind_main(argc, argv); }
