// The dense solver's error reporter: a framed report on standard output,
// with an offset of error levels that decides whether a report is printed
// and whether it ends the process.
//
// Levels: a report of level L is given the report level L + offset. At -2
// or below nothing is printed; from -1 the framed report is printed; with
// the flag '.' the closing frame follows, and a report level of 2 or more
// then ends the process. With the default offset 0 and the level 0 that the
// solver passes, a report is printed and the caller goes on.
#pragma once

// Exit status with which erfin ends the process on a fatal report level.
constexpr int kErfinFatalExitStatus = 64;

// ermsg: reports an error.
//   Given:    subprogram  name of the reporting routine (e.g. "DGESLD")
//             errnum      error number
//             level       error level; below -1000 it is a setting made by
//                         ermset: offset and default become level + 10000
//             text        message text
//             flag        '.' to close the report with erfin
//   Prints " \n $$$...$$$\n SUBPROGRAM <name> REPORTS ERROR NO. <errnum>\n"
//   and "<text> \n" when the report level is -1 or more.
void ermsg(const char* subprogram, int errnum, int level, const char* text, char flag);

// ermset: sets the default offset of error levels (a setting through ermsg).
void ermset(int offset);

// erfin: prints the closing frame " $$$...$$$\n \n"; when the last report
//   level was 2 or more it ends the process with kErfinFatalExitStatus
//   (never with status 0: a fatal report is a failure).
void erfin();
