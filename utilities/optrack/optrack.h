// optrack: typed command-line parameters for small procedural programs.
//
// A program declares each parameter in one line with `param` (flag, name,
// description; type, qualifier, default), then calls `param_begin` with its
// command line, which converts the given or default values into the
// program's variables. `param_print` and `param_exit` frame the run with
// time-stamped begin and end lines. The library also builds header cards
// recording the run and reads flag-value pairs from a namelist section.
//
// All state is held by the library for the life of the process; every user
// error is reported on standard output and returned as a negative result.
#pragma once

#include <string>

// Parameters a program may declare.
inline constexpr int kOptrackMaxParams = 98;
// Sub-libraries param_subvers records.
inline constexpr int kOptrackMaxSubvers = 4;
// Characters of a value text (the program's name buffers hold 256).
inline constexpr int kOptrackMaxValue = 255;
// Characters of one header card, and the cards param_hcards can make.
inline constexpr int kOptrackCardLength = 287;
inline constexpr int kOptrackMaxCards = kOptrackMaxParams + 2;

// param: declares the next parameter.
//   Given: target       the variable receiving the value (a char buffer of
//                       256 for "infile", "outfile", "string"; an array of
//                       n + 1 elements for "type[n]", element 0 the count)
//          description  "flag name description words"
//          type_text    "type[n]:unit qualifier default default-text"
//   With kOptrackMaxParams declared, prints the programming error and
//   ignores the declaration.
void param(void* target, const char* description, const char* type_text);

// param_begin: parses the flag-value pairs of the command line, checks the
// required parameters and converts every value into its target.
//   Result: 0; -1 a user error (help printed) or an unknown type; -2 more
//           array values than declared.
int param_begin(int argc, char** argv, const char* program, const char* version);

// print_help: the help text of the declared parameters, on standard output.
void print_help();

// param_print: the begin line and the given parameters (not when the
// library's verbosity is negative).
void param_print();

// param_exit: the end line (not when the verbosity is negative), then the
// process ends with `status`.
[[noreturn]] void param_exit(int status);

// get_one_value: converts `text` into element `index` of `target` by type
// ("infile", "outfile", "string" copy the text; "int" "%d", "short" "%i",
// "float" "%f", "double" "%lf"). A text that is no number leaves the target
// unchanged. Result: 0; -1 for any other type.
int get_one_value(void* target, int index, const char* type, const char* text);

// get_array_values: the comma-separated values of `text` into elements
// 1.. of `target` and their number into element 0.
//   Result: 0; -1 a text type or an unknown type; -2 more than n values
//           (the target is not touched).
int get_array_values(void* target, const char* type, const char* text, int n);

// timeStamp1: local time "YYYY/MM/DD hh:mm:ss" (static text).
const char* timeStamp1();
// timeStamp0: the ctime text without its line end (static text).
const char* timeStamp0();
// "<stamp> BEGIN <program> v<version>\n" on standard output.
void timeStampBegin(const char* program, const char* version);
// "<stamp> END   <program> status=<status>\n" on standard output.
void timeStampEnd(int status, const char* program);
// timeStampEnd, then the process ends with `status`.
[[noreturn]] void timeStampExit(int status, const char* program);

// removeCvs: "$Revision: 1.9 $" gives "1.9"; any other text (one too
// short to hold the frame included) comes back unchanged.
std::string removeCvs(const char* text);

// param_subvers: records a sub-library's name and version for the second
// header card (at most kOptrackMaxSubvers).
void param_subvers(const char* name, const char* version);

// param_hcards: builds the header cards of the run.
//   Returned: *cards the cards, ending with a null entry (library storage,
//             valid until the next call)
//   Result:   the number of cards
int param_hcards(const char* const** cards);

// nl_process: applies the namelist section `section` (upper case) of the
// file named after "-n" on the command line, through param_begin.
//   Result: 0 (also without "-n" and for a missing section); -1 the file
//           cannot be opened or holds a line too long; param_begin's
//           nonzero result.
int nl_process(int argc, char** argv, const char* program, const char* version,
               const char* section, const char* end_token);

// split_by_commas: cuts `text` in place at its commas into at most n + 1
// pieces (the last holds the rest), stores their starts in `pieces` (room
// for n + 1) and returns their number.
int split_by_commas(char* text, char** pieces, int n);

// str2uc: upper-cases `text` in place; returns its length.
int str2uc(char* text);

// The cutters of the declaration parser: each ends `text` at the first
// blank (and skips the blanks after it), colon (turning later colons into
// blanks), "[" or comma, and returns the rest (the end of the text when
// the character is missing).
char* parse_to_blank(char* text);
char* parse_to_colon(char* text);
char* parse_to_bracket(char* text);
char* parse_to_comma(char* text);
