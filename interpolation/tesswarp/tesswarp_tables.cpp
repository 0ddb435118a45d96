// The longest name of the geometry table.
#include "interpolation/tesswarp/tesswarp_tables.h"

#include "support/module/module_naming.h"

// Finds the length of the longest output base name among the run's frames, 0 for an empty list.
std::size_t tw_longest_output_name(const std::string& prefix,
                                   const std::vector<std::string>& frames) {
  std::size_t longest = 0;
  for (const std::string& f : frames) {
    // The outer base name drops the prefix's directory: out/tw with f.fits counts as tw_f.fits, 9
    // characters.
    const std::string name =
        module_base_name(module_output_name(prefix, "_", module_base_name(f)));
    if (name.size() > longest) longest = name.size();
  }
  return longest;
}
