// Conversion of value texts into the program's variables.
#include <cstdio>
#include <cstring>
#include <vector>

#include "utilities/optrack/optrack.h"

namespace {

bool is_text_type(const char* type) {
  return std::strcmp(type, "infile") == 0 || std::strcmp(type, "outfile") == 0 ||
         std::strcmp(type, "string") == 0;
}

bool is_number_type(const char* type) {
  return std::strcmp(type, "int") == 0 || std::strcmp(type, "short") == 0 ||
         std::strcmp(type, "float") == 0 || std::strcmp(type, "double") == 0;
}

// Element 0 of a numeric array: the number of values.
void store_count(void* target, const char* type, int count) {
  if (std::strcmp(type, "int") == 0) static_cast<int*>(target)[0] = count;
  if (std::strcmp(type, "short") == 0) static_cast<short*>(target)[0] = static_cast<short>(count);
  if (std::strcmp(type, "float") == 0) static_cast<float*>(target)[0] = static_cast<float>(count);
  if (std::strcmp(type, "double") == 0) static_cast<double*>(target)[0] = count;
}

}  // namespace

int get_one_value(void* target, int index, const char* type, const char* text) {
  if (is_text_type(type)) {
    std::strcpy(static_cast<char*>(target), text);
  } else if (std::strcmp(type, "int") == 0) {
    std::sscanf(text, "%d", static_cast<int*>(target) + index);
  } else if (std::strcmp(type, "short") == 0) {
    std::sscanf(text, "%hi", static_cast<short*>(target) + index);
  } else if (std::strcmp(type, "float") == 0) {
    std::sscanf(text, "%f", static_cast<float*>(target) + index);
  } else if (std::strcmp(type, "double") == 0) {
    std::sscanf(text, "%lf", static_cast<double*>(target) + index);
  } else {
    return -1;
  }
  return 0;
}

int get_array_values(void* target, const char* type, const char* text, int n) {
  // Arrays hold numbers only: a text array has no layout of its values.
  if (!is_number_type(type)) return -1;
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  std::vector<char*> pieces(static_cast<std::size_t>(n) + 1);
  // Counted before anything is stored, so too many values leave the target as it was.
  const int count = split_by_commas(copy.data(), pieces.data(), n);
  if (count > n) return -2;
  for (int k = 1; k <= count; ++k) get_one_value(target, k, type, pieces[k - 1]);
  store_count(target, type, count);
  return 0;
}
