// Sizes of arrays computed from input values (image axes, refinement and
// sampling factors): the product in size_t with every overflow caught, and
// a bound by the machine's memory, so a hostile size is refused before any
// allocation is tried rather than ending in an exception or a wrapped size.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace skyweave {

// The product of the factors (any negative factor fails); false when it
// does not fit size_t.
inline bool checked_product(std::initializer_list<long long> factors, std::size_t* product) {
  std::size_t p = 1;
  for (long long f : factors) {
    if (f < 0) return false;
    const auto u = static_cast<unsigned long long>(f);
    if (u != 0 && p > std::numeric_limits<std::size_t>::max() / u) return false;
    p *= static_cast<std::size_t>(u);
  }
  *product = p;
  return true;
}

// Bytes the system can give a new allocation without swapping: the
// kernel's MemAvailable estimate, else the physical memory; 0 when unknown.
inline std::size_t available_memory() {
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    }
    std::fclose(f);
    if (found && kib <= std::numeric_limits<std::size_t>::max() / 1024) return kib * 1024;
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  std::size_t memory = 0;
  if (pages <= 0 || page_size <= 0 || !checked_product({pages, page_size}, &memory)) return 0;
  return memory;
}

// True when `count` elements of `element_size` bytes fit in the memory
// available (a larger request can only fail, or be killed, further on).
inline bool fits_in_memory(std::size_t count, std::size_t element_size) {
  std::size_t bytes = 0;
  if (!checked_product({static_cast<long long>(count), static_cast<long long>(element_size)},
                       &bytes)) {
    return false;
  }
  const std::size_t memory = available_memory();
  return memory == 0 || bytes <= memory;  // unknown: left to the allocation
}

// The element count of an array of the factors' product, refused (false)
// when it overflows or would not fit in memory.
inline bool checked_array_size(std::initializer_list<long long> factors, std::size_t element_size,
                               std::size_t* count) {
  std::size_t n = 0;
  if (!checked_product(factors, &n) || !fits_in_memory(n, element_size)) return false;
  *count = n;
  return true;
}

}  // namespace skyweave
