// The image list, the table list and the image headers.
#include <fitsio.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_steps.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"
#include "support/common/image_extent.h"
#include "support/common/plain_file.h"
#include "support/common/same_file.h"
#include "support/output/output_file.h"

namespace {

// The order matters: read_image_list uses these values as indexes into its table of status codes,
// so a new value needs an entry there at the same place.
enum class ListRead { kOk, kOpen, kClose, kTooLong, kTooMany };

void report(const char* text) { std::printf("aimtune_read_data: %s\n", text); }

// Reads the blank-separated words of the list into `names`, at most
// `limit` of them; one more gives kTooMany when `more_fails` is set and is
// ignored otherwise. Names of any length are read whole, then refused when
// they do not fit a slot.
ListRead read_words(const std::string& list, std::size_t limit, bool more_fails,
                    std::vector<std::string>* names) {
  if (!skyweave::opens_as_plain_file(list.c_str())) return ListRead::kOpen;
  std::FILE* file = std::fopen(list.c_str(), "r");
  if (file == nullptr) return ListRead::kOpen;
  skyweave::record_input_file(list);  // no output of the run may replace it
  ListRead result = ListRead::kOk;
  std::string word;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    // End of file counts as a blank, so a last word with no newline after it is still stored
    // before the loop ends.
    const bool blank =
        c == EOF || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (!blank) {
      word.push_back(static_cast<char>(c));
      continue;
    }
    if (!word.empty()) {
      // Tested when a further word is complete, not when the list is full: with a limit of 2, "a
      // b" and trailing blanks is fine, and only a third word gets here. Because this comes before
      // the length test, an ignored extra word is not refused for its length.
      if (names->size() == limit) {
        if (more_fails) result = ListRead::kTooMany;
        break;
      }
      if (word.size() > kAimtuneNameMax) {
        result = ListRead::kTooLong;
        break;
      }
      names->push_back(word);
      word.clear();
    }
    if (c == EOF) break;
  }
  // A failed close is reported only when nothing went wrong earlier, so the first cause is kept.
  if (std::fclose(file) != 0 && result == ListRead::kOk) result = ListRead::kClose;
  return result;
}

bool read_image_list(AimtuneFiles* files, AimtuneImages* images, AimtuneStatus* status) {
  files->image_names.clear();
  const ListRead r = read_words(files->image_list, kAimtuneMaxImages, true, &files->image_names);
  if (r == ListRead::kOpen) report("Image-data list file could not be opened.");
  if (r == ListRead::kClose) report("Image-data list file could not be closed.");
  if (r == ListRead::kTooMany) {
    std::printf(
        "\naimtune_read_data: *** Error: Maximum number of images must be <= %d; "
        "quitting...\n\n",
        kAimtuneMaxImages);
  }
  if (r == ListRead::kTooLong) {
    std::printf("aimtune_read_data: name longer than 255 characters in %s\n",
                files->image_list.c_str());
  }
  // Indexed by ListRead. A name that is too long shares its code with a list that is too long; the
  // printed message is what tells them apart.
  static const int codes[] = {0, aimtune_code::kListOpen, aimtune_code::kListClose,
                              aimtune_code::kTooMany, aimtune_code::kTooMany};
  status->code = codes[static_cast<int>(r)];
  if (r != ListRead::kOk) return false;
  images->image_count = static_cast<int>(files->image_names.size());
  for (int i = 0; status->verbose && i < images->image_count; ++i) {
    std::printf("aimtune_read_data: image file %d =  %s\n", i + 1, files->image_names[i].c_str());
  }
  if (status->verbose) {
    std::printf("aimtune_read_data: Total number of images = %d\n\n", images->image_count);
  }
  // A list of nothing but blanks reads without error and is caught here. aimtune_compute_reference
  // relies on this when it indexes the image names.
  if (images->image_count == 0) {
    std::printf("aimtune_read_data: ***Input FITS image list (%s) has no entries; quitting...\n",
                files->image_list.c_str());
    status->code = aimtune_code::kNoEntries;
    return false;
  }
  // Every header is updated in place: a file reached twice would take two
  // refinements, the second over the first.
  std::size_t first = 0, second = 0;
  if (skyweave::first_shared_file(files->image_names, &first, &second)) {
    std::printf("aimtune_read_data: lines %d and %d of %s name one image (%s)\n",
                static_cast<int>(first + 1), static_cast<int>(second + 1),
                files->image_list.c_str(), files->image_names[second].c_str());
    status->code = aimtune_code::kImageListedTwice;
    return false;
  }
  return true;
}

// The image list must be read first, since its count is the limit here. With three images, a list
// of five tables gives the first three and the rest are ignored, while a list of two fails as too
// short.
bool read_table_list(AimtuneFiles* files, const AimtuneImages& images, AimtuneStatus* status) {
  files->table_names.clear();
  const auto wanted = static_cast<std::size_t>(images.image_count);
  const ListRead r = read_words(files->table_list, wanted, false, &files->table_names);
  if (r == ListRead::kOpen) {
    report("Table list file could not be opened.");
    status->code = aimtune_code::kListOpen;
    return false;
  }
  if (r == ListRead::kTooLong) {
    std::printf("aimtune_read_data: name longer than 255 characters in %s\n",
                files->table_list.c_str());
    status->code = aimtune_code::kTooMany;
    return false;
  }
  // Tested before the close result, so a short list is reported as short even when closing it
  // failed as well.
  if (files->table_names.size() < wanted) {
    report("Table list file has wrong number of files.");
    status->code = aimtune_code::kShortTableList;
    return false;
  }
  if (r == ListRead::kClose) {
    report("Table list file could not be closed.");
    status->code = aimtune_code::kListClose;
    return false;
  }
  for (std::size_t i = 0; status->verbose && i < wanted; ++i) {
    std::printf("aimtune_read_data: table file %zu = %s\n", i + 1, files->table_names[i].c_str());
  }
  if (status->verbose) {
    std::printf("aimtune_read_data: Total number of tables = %d\n\n", images.image_count);
  }
  return true;
}

}  // namespace

void aimtune_read_data(const AimtuneParams&, AimtuneFiles* files, AimtuneImages* images,
                       AimtuneAbsolute* absolute, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  if (!read_image_list(files, images, status)) return;
  if (!read_table_list(files, *images, status)) return;
  for (int i = 0; i < images->image_count; ++i) {
    aimtune_read_image(i, *files, images, status);
    if (status->code != 0) return;
    // naxis3 belongs to the image just read and is overwritten by the next one, so the test has to
    // stand inside the loop. After the loop the three sizes are those of the last image.
    if (images->naxis3 != 1) {
      status->code = aimtune_code::kThirdAxis;
      return;
    }
  }
  if (aimtune_absolute_mode(*files)) aimtune_read_absolute_list(*files, absolute, status);
}

namespace {

// One a-priori keyword: its value, or the default when it is missing.
void read_apriori(fitsfile* fits, const char* key, int number, double fallback, double* out,
                  bool verbose) {
  // A status of its own: the FITS library's calls do nothing once their status is set, so a
  // missing keyword noted in a shared one would stop the reads that follow. Whatever makes the
  // read fail, the fallback is used.
  int fits_status = 0;
  char comment[FLEN_COMMENT] = "";
  if (fits_read_key_dbl(fits, key, out, comment, &fits_status) == 0) {
    if (verbose) {
      std::printf("aimtune_read_image: %s = %f / %s\n%s", key, *out, comment,
                  std::string(key) == "PA" ? "\n" : "");
    }
    return;
  }
  *out = fallback;
  if (!verbose) return;
  const std::string k = key;
  if (k == "CRDER1" || k == "CRDER2") {
    std::printf("aimtune_read_image: *** %s keyword not found %s %d, %s\n", key, "in image", number,
                "continuing...");
  } else if (k == "UNCRTPA") {
    std::printf("aimtune_read_image: *** %s keyword not %s %d, %s\n", key, "found in image", number,
                "continuing...");
  } else {
    std::printf("aimtune_read_image: *** %s keyword not %s %d, %s\n\n", key, "found in image",
                number, "...will use WCS structure value; continuing...");
  }
}

// True when `name` is a plain FITS file (not one the FITS library reads
// through a decompression): its size on disk then bounds its data.
bool plain_fits_file(const std::string& name) {
  // An uncompressed FITS file begins with the word SIMPLE, whereas a gzipped one begins with other
  // bytes. A file that cannot be opened or is shorter than six bytes gives false too. The array
  // has no terminating null, hence memcmp.
  char start[6] = {};
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  const bool read = std::fread(start, 1, sizeof start, f) == sizeof start;
  std::fclose(f);
  return read && std::memcmp(start, "SIMPLE", sizeof start) == 0;
}

// The image's data, as its header sizes it, lies within the file: the
// header update copies the file and rewrites its header in place, which a
// header claiming more pixels than the file holds (or than any count can
// hold) makes the FITS library overrun.
bool data_within_file(fitsfile* file, const std::string& name) {
  int naxis = 0, bitpix = 0, st = 0;
  skyweave::ImageExtent extent;
  fits_get_img_dim(file, &naxis, &st);
  fits_get_img_type(file, &bitpix, &st);
  // At most three axes are asked for, to match the three multiplied below; a fourth axis does not
  // enter the count.
  if (st == 0 && naxis > 0) fits_get_img_sizell(file, naxis < 3 ? naxis : 3, extent.axes, &st);
  if (st != 0) return true;  // left to the reads that follow
  // BITPIX is negative for floating-point pixels, so the sign is dropped: -32 gives 4 bytes and 16
  // gives 2.
  const long long bytes_per_pixel = std::abs(bitpix) / 8;
  std::size_t bytes = 0;
  // An image of 1024 by 1024 by 1 at 4 bytes per pixel needs 4194304 bytes. A product that cannot
  // be counted fails whatever the kind of file.
  const bool counted = skyweave::checked_product(
      {extent.axes[0], extent.axes[1], extent.axes[2], bytes_per_pixel}, &bytes);
  struct stat info {};
  // The size on disk is compared for plain files only, as a compressed file may rightly be smaller
  // than its data. A plain file whose size cannot be found is refused.
  if (counted && (!plain_fits_file(name) || (stat(name.c_str(), &info) == 0 &&
                                             bytes <= static_cast<std::size_t>(info.st_size)))) {
    return true;
  }
  std::printf("aimtune_read_image: %s\n",
              skyweave::image_extent_refusal(name.c_str(), extent).c_str());
  return false;
}

}  // namespace

void aimtune_read_image(int index, const AimtuneFiles& files, AimtuneImages* images,
                        AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const std::string& name = files.image_names[static_cast<std::size_t>(index)];
  if (status->verbose) {
    std::printf("aimtune_read_image: Reading input data from FITS file...\n");
    std::printf("aimtune_read_image: Input FITS file: %s\n", name.c_str());
  }
  int fits_status = 0;
  fitsfile* raw = nullptr;
  skyweave::open_fits_input(&raw, name.c_str(), &fits_status);
  skyweave::FitsFile fits(raw);
  long naxes[3] = {0, 0, 1};
  int found = 0;
  if (fits_status == 0) fits_read_keys_lng(raw, "NAXIS", 1, 3, naxes, &found, &fits_status);
  // Turned into a FITS status so that a refused extent leaves by the same path as a failed open or
  // header read.
  if (fits_status == 0 && !data_within_file(raw, name)) fits_status = BAD_NAXES;
  if (fits_status != 0) {
    status->code = aimtune_code::fits(aimtune_code::kImageHeader, fits_status);
    return;
  }
  images->naxis1 = static_cast<int>(naxes[0]);
  images->naxis2 = static_cast<int>(naxes[1]);
  // A header with fewer than three axes counts as one plane, which lets an ordinary
  // two-dimensional image pass the third-axis test in aimtune_read_data.
  images->naxis3 = found < 3 ? 1 : static_cast<int>(naxes[2]);
  const bool v = status->verbose != 0;
  if (v) {
    std::printf("aimtune_read_image: I_Length_X = %d\n", images->naxis1);
    std::printf("aimtune_read_image: I_Length_Y = %d\n", images->naxis2);
  }
  const auto i = static_cast<std::size_t>(index);
  // The values go to the image's own place, counted from 0, while the messages number images from
  // 1.
  read_apriori(raw, "CRDER1", index + 1, 0.0, &images->crder1[i], v);
  read_apriori(raw, "CRDER2", index + 1, 0.0, &images->crder2[i], v);
  read_apriori(raw, "UNCRTPA", index + 1, 0.0, &images->uncrtpa[i], v);
  // A missing PA gets a marker instead of 0, which would read as an ordinary angle.
  read_apriori(raw, "PA", index + 1, kAimtuneNoPa, &images->pa[i], v);
}
