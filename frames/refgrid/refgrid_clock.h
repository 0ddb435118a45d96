// Local date and time for refgrid's messages and its GRF table.
#pragma once

#include <ctime>

// refgrid_local_time: the local calendar time now; false when the system
// time is not available.
bool refgrid_local_time(std::tm* out);

// print_current_date_and_time: prints "MM/DD/YY at hh:mm:ss.\n" (the year
// less 2000) and returns 1, or prints "00/00/00 at 00:00:00.\n" and returns
// 0 when the system time is not available.
int print_current_date_and_time();
