// Geometry table layout.
#include "interpolation/tesswarp/tesswarp_tables.h"

#include "support/module/module_naming.h"

namespace {

constexpr std::size_t kNameSpan = 77;  // characters between the last two bars

}  // namespace

std::string tw_geometry_header(const std::string& dir, std::size_t longest_name) {
  const std::size_t extra = longest_name > kNameSpan ? longest_name - kNameSpan : 0;
  const std::size_t left = extra / 2, right = extra - extra / 2;
  std::string text;
  if (!dir.empty()) text += "\\char OUTPUT_DIR = " + dir + "\n";
  text += "|image_id|ImageX|ImageY| OffsetX | OffsetY | " + std::string(33 + left, ' ') +
          " filename " + std::string(33 + right, ' ') + "|\n";
  text += "| int    | int  |  int |   int   |    int  | " + std::string(35 + left, ' ') +
          " char " + std::string(35 + right, ' ') + "|\n";
  return text;
}

std::string tw_geometry_row(int image_id, int image_x, int image_y, int offset_x, int offset_y,
                            const std::string& name) {
  char head[64];
  std::snprintf(head, sizeof head, "%8d %6d %6d %9d %9d  ", image_id, image_x, image_y, offset_x,
                offset_y);
  return head + name + "\n";
}

std::size_t tw_longest_output_name(const std::string& prefix,
                                   const std::vector<std::string>& frames) {
  std::size_t longest = 0;
  for (const std::string& f : frames) {
    const std::string name =
        module_base_name(module_output_name(prefix, "_", module_base_name(f)));
    if (name.size() > longest) longest = name.size();
  }
  return longest;
}
