// The status list: one sentence per line of the image list saying what
// became of its stamp.
#include <algorithm>
#include <cstdio>
#include <string>

#include "pixcore/file.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

namespace {

// Turns the codes kept for each stamp into one sentence per line of the image list. The NaN code
// of a line and, when that is 0, the flag word of its stamp go through an ordered chain of tests,
// and the first match picks the wording. The forms take a line number, a name and at times a
// pixel; text beyond the buffer is cut off.
std::string format_line(const char* form, int line, const char* name, int pixel = 0) {
  char text[2200];
  std::snprintf(text, sizeof text, form, line, name, pixel);
  return text;
}

}  // namespace

std::string status_sentence(int line, const char* name, int nan_status, int flag) {
  if (nan_status == 4) return format_line("image #%d %s has too many NaNs", line, name);
  if (nan_status == 8) return format_line("image #%d %s has a NaN in the central box", line, name);
  if (nan_status < 0) {
    return format_line("image #%d %s; couldn't replace NaN in pixel %d", line, name,
                       -nan_status - 16);
  }
  // A negative flag has to be caught before the bit tests, because its bits would match them: -23
  // stands for pixel 7, but it also has bit 32 set, which reads as too many outliers.
  if (flag < 0) {
    return format_line("image #%d %s; couldn't replace outlier - NaN in pixel %d", line, name,
                       -flag - 16);
  }
  if (flag & flag::kUnusableStar)
    return format_line("image #%d %s has an unusable star", line, name);
  if (flag & flag::kTooManyOutliers)
    return format_line("image #%d %s has too many outliers", line, name);
  if (flag & flag::kCentreBoxOutlier) {
    return format_line("image #%d %s has an outlier in the central box", line, name);
  }
  const int both = flag::kSigmaOutlier | flag::kChi2Outlier;
  if ((flag & both) == both) {
    return format_line("image #%d %s has a sigma outlier and a chi2 outlier", line, name);
  }
  if (flag & flag::kChi2Outlier) return format_line("image #%d %s has a chi2 outlier", line, name);
  if (flag & flag::kSigmaOutlier)
    return format_line("image #%d %s has a sigma outlier", line, name);
  return format_line("image #%d %s was used for prf estimation", line, name);
}

void ImageStack::WriteStatusList(char const** image_list, char const** status_list) {
  pixcore::File status(status_list, pixcore::kOptionalQuiet);
  status.Parse();
  if (status.filename->have_value) {
    status.MakeEssential();
    status.Open("w");
  }
  pixcore::File list(image_list, pixcore::kRequired);
  list.Parse();
  list.Open("r");
  // When the list and the codes differ in length, the shorter one sets the number of sentences.
  const int n = std::min(list.NumberLines(), static_cast<int>(nan_status.size()));
  size_t stamp = 0;
  for (int j = 0; j < n; ++j) {
    image_name[0] = '\0';
    list.ReadListLine(image_name, j + 1);
    const int nan = nan_status[static_cast<size_t>(j)];
    // Flags are held only for stamps whose NaN code is 0, so they need a counter of their own:
    // with codes 0, 8, 0 the third line takes flag 1, not flag 2.
    const int flag = nan == 0 ? bad_image_index[stamp++] : 0;
    status.WriteLine(status_sentence(j, image_name, nan, flag).c_str());
  }
  list.Close();
  status.Close();
}

}  // namespace respbuild
