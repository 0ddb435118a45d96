// Number conversions of the pipeline modules, made safe for any text: the
// namelist's atoi/atof style (0 when no number) and the command line's
// sscanf style (field left unchanged when no number). Out-of-range
// integers are clamped instead of being undefined.
#pragma once

// module_atoi: the leading decimal integer of text (blanks skipped, sign
// allowed), clamped to the int range; 0 when there is none.
int module_atoi(const char* text);

// module_atof: the leading decimal number of text (as strtod reads it);
// 0.0 when there is none.
double module_atof(const char* text);

// module_double_to_int: x truncated toward zero, clamped to the int range;
// NaN gives 0.
int module_double_to_int(double x);

// module_scan_int / module_scan_float / module_scan_double: like sscanf
// "%d", "%f", "%lf" of text. Result: true and *out set when a number was
// read, false and *out unchanged otherwise.
bool module_scan_int(const char* text, int* out);
bool module_scan_float(const char* text, float* out);
bool module_scan_double(const char* text, double* out);
