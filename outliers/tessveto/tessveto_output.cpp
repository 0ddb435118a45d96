// tessveto's outputs: the rejection mask of a frame (an 8-bit image under
// the frame's own header, with tessveto's cards) through the output-file
// writer, its name, and the statistics table's text.
#include <fitsio.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <new>
#include <string>

#include "outliers/tessveto/tessveto.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/module/module_naming.h"
#include "support/output/fits_output.h"

namespace {

constexpr int kFnOutput = 0x1F;
constexpr int kMsgCopyHeader = 0x15;
constexpr int kMsgBitpix = 0x1B;
constexpr int kMsgKeyword = 0x07;
constexpr int kMsgWriteData = 0x1A;

// Returns false so that a bool helper can set the code and leave in one statement; tessveto_output
// uses it for the code alone.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kFnOutput, message);
  return false;
}

// The copied header describes the frame's pixels: make it an 8-bit image
// of the frame's two axes, without the frame's scaling or blank value
// (which would change the stored bits).
bool make_byte_image(fitsfile* f, const TessvetoParams* p) {
  int st = 0;
  long axes[2] = {p->frame_nx, p->frame_ny};
  for (const char* key : {"BSCALE", "BZERO", "BLANK"}) {
    // Each delete has its own status. A card the frame lacks gives an error, and in a shared
    // status that error would turn the CFITSIO calls below into no-ops.
    int del = 0;
    fits_delete_key(f, key, &del);
  }
  fits_resize_img(f, BYTE_IMG, 2, axes, &st);
  // Sets the scaling CFITSIO applies to this open file without writing a card, so the mask bytes
  // are stored as they are.
  fits_set_bscale(f, 1.0, 0.0, &st);
  fits_modify_comment(f, "BITPIX", "1 byte integer", &st);
  return st == 0;
}

bool write_creation(fitsfile* f) {
  char version[80];
  std::snprintf(version, sizeof version, "TESSVETO Module Version %2.1f image created",
                kTessvetoVersion);
  // One status serves the whole run of calls: after a first error CFITSIO returns from the later
  // ones at once, so a single test at the end is enough.
  int st = 0;
  fits_write_comment(f, version, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  // fits_update_key takes its value through a non-const pointer, so a writable array is needed
  // rather than a literal.
  char empty[] = "";
  fits_update_key(f, TSTRING, "BUNIT", empty, "", &st);
  return st == 0;
}

// The comments of the pointing keywords the frame has.
bool comment_pointing(fitsfile* f) {
  static const char* const kComments[][2] = {
      {"CRVAL1", "[deg] RA at CRPIX1,CRPIX2"},
      {"CRVAL2", "[deg] DEC at CRPIX1,CRPIX2"},
      {"CTYPE1", "RA projection type"},
      {"CTYPE2", "DEC projection type"},
      {"CROTA2", "[deg] Orientation of axis 2 (W of N, +=CW)"},
      {"CDELT1", "[deg/pix] Scale for axis 1"},
      {"CDELT2", "[deg/pix] Scale for axis 2"},
      {"CRPIX1", "Reference pixel along axis 1"},
      {"CRPIX2", "Reference pixel along axis 2"},
  };
  for (const auto& row : kComments) {
    // The status starts afresh for each keyword, so one that the frame lacks is passed over and
    // the rest still get their comments. Any other error ends the loop.
    int st = 0;
    if (fits_modify_comment(f, row[0], row[1], &st) != 0 && st != KEY_NO_EXIST) return false;
  }
  return true;
}

// tessveto's cards. A MAX_COVERAGE that is not finite means no upper
// limit, which no card value can hold: MAXCOVG is then left out.
bool write_cards(fitsfile* f, const TessvetoParams* p) {
  int st = 0;
  // Local copies, because p is const and CFITSIO wants non-const pointers. The order here must
  // match the indices used below: 2 is the box bit and 3 the dual bit.
  int bits[] = {p->out_rh_bit, p->out_mo_bit, p->out_box_bit, p->out_du_bit};
  fits_update_key(f, TINT, "RHBITNUM", &bits[0], "bit # for single frame radhit in output Rmask",
                  &st);
  fits_update_key(f, TINT, "MOBITNUM", &bits[1], "bit # for multiframe outlier in output Rmask",
                  &st);
  fits_update_key(f, TINT, "BOBITNUM", &bits[2], "bit # for Box outlier in output Rmask", &st);
  fits_update_key(f, TINT, "DUBITNUM", &bits[3], "bit # for dual outlier in output Rmask", &st);
  // Paired with the cards by position, as above. The elements must stay double, since TDOUBLE
  // tells CFITSIO how to read the memory behind the pointer.
  double values[] = {p->rm_thresh,    p->bottom_threshold, p->top_threshold, p->min_coverage,
                     p->max_coverage, p->coverage_thresh,  p->refine_thresh};
  fits_update_key(f, TDOUBLE, "RMTHRESH", &values[0],
                  "threshold value to set multiframe outlier bit", &st);
  fits_update_key(f, TDOUBLE, "SIGMA_B", &values[1], "bottom threshold for outlier detection", &st);
  fits_update_key(f, TDOUBLE, "SIGMA_T", &values[2], "top threshold for outlier detection", &st);
  if (p->coverage_given) {
    fits_update_key(f, TDOUBLE, "MINCOVG", &values[3],
                    "covg threshhold to set multiframe outlier bit", &st);
    if (std::isfinite(p->max_coverage)) {
      fits_update_key(f, TDOUBLE, "MAXCOVG", &values[4],
                      "covg threshhold to set the dual outlier bit", &st);
    }
    fits_update_key(f, TDOUBLE, "COVTHRSH", &values[5], "hard coded covg threshhold", &st);
  }
  if (p->refine_outlier != 0) {
    fits_update_key(f, TDOUBLE, "ROTHRSH", &values[6],
                    "refined outlier threshhold to set the outlier bit", &st);
  }
  return st == 0;
}

// Narrows the mask to bytes, writes them and commits the file. The axes were already set from the
// frame's size, so rmask must hold frame_nx * frame_ny values, row by row.
bool write_pixels(skyweave::FitsOutput* out, const std::vector<unsigned short>& rmask,
                  skyweave::OutputBatch* batch, ModuleStatus* s) {
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(rmask.size());
  } catch (const std::exception&) {
    std::printf("Error in allocating memory for 8 bits output  \n");
    return fail(s, 0x71);
  }
  // The cast keeps bits 0 to 7: 0x0105 is stored as 0x05, so a bit set at 8 or above does not
  // reach the file.
  for (std::size_t i = 0; i < rmask.size(); ++i) bytes[i] = static_cast<unsigned char>(rmask[i]);
  int st = 0;
  std::string error;
  // Cleared so that a value found in errno after the write cannot come from an earlier call.
  errno = 0;
  fits_write_img(out->get(), TBYTE, 1, static_cast<LONGLONG>(bytes.size()), bytes.data(), &st);
  if (st != 0) error = out->target() + ": " + skyweave::fits_status_text(st);
  // commit runs only if the write succeeded, so error holds the message of whichever of the two
  // failed.
  if (st != 0 || !out->commit(&error, batch)) {
    if (!error.empty()) std::printf("%s\n", error.c_str());
    return fail(s, kMsgWriteData);
  }
  return true;
}

}  // namespace

// With a directory part "out/", a file part "rmask" and a frame root "a1" the result is
// "out/a1_rmask.fits". The frame's own directory is not part of it, so two frames with the same
// root get the same name.
std::string tessveto_output_name(const std::string& frame, const char* prefix) {
  const std::string base = module_root_name(module_base_name(frame));
  const std::string dir = module_dir_part(prefix);
  return dir + base + "_" + module_file_part(prefix) + ".fits";
}

// Only the directory part of the prefix counts here: runs whose prefixes share it get the same
// table name.
std::string tessveto_stat_name(const char* prefix) { return module_dir_part(prefix) + "Stat.tbl"; }

// Builds the file in a fixed order: copied header, byte format, cards, then pixels. Each failure
// sets the status and returns before write_pixels, the one place where the output is committed.
void tessveto_output(const TessvetoWork* work, const TessvetoParams* params, ModuleStatus* status,
                     const std::vector<unsigned short>& rmask, skyweave::OutputBatch* batch) {
  if (module_inherits_failure(status)) return;
  int st = 0;
  skyweave::FitsFile in;
  if (skyweave::open_fits_input(in.out(), work->frame.c_str(), &st) != 0) {
    std::printf("Error opening Image file %s\n", work->frame.c_str());
    fail(status, kMsgFopenFailed);
    return;
  }
  skyweave::FitsOutput out;
  std::string error;
  if (!out.create(work->output, &error)) {
    std::printf("Error opening Rmask file %s\n", work->output.c_str());
    if (!error.empty()) std::printf("%s\n", error.c_str());
    fail(status, kMsgFopenFailed);
    return;
  }
  // Must come before make_byte_image, which reshapes the image that this copied header describes.
  if (fits_copy_header(in.get(), out.get(), &st) != 0) {
    std::printf("Output: Error in copying header %s\n", work->frame.c_str());
    fail(status, kMsgCopyHeader);
    return;
  }
  // Only the header is taken from the frame, so the input can be closed before the output is
  // edited.
  in.close();
  if (!make_byte_image(out.get(), params)) {
    fail(status, kMsgBitpix);
    return;
  }
  if (!write_creation(out.get())) {
    fail(status, kMsgKeyword);
    return;
  }
  if (!comment_pointing(out.get())) {
    std::printf("Error in adding comments to pointing keywords.\n");
    fail(status, kMsgKeyword);
    return;
  }
  if (!write_cards(out.get(), params)) {
    std::printf("Error in writing output keywords.\n");
    fail(status, kMsgKeyword);
    return;
  }
  // The result can be dropped because write_pixels has already put any failure into status.
  write_pixels(&out, rmask, batch, status);
}

void tessveto_write_stats(std::FILE* out, const TessvetoParams* p, const TessvetoCounts& c) {
  if (p->refine_outlier != 0) {
    // With no pixel tested the ratio is NaN rather than a division by zero; 30 refined out of 120
    // gives 0.25. The cast keeps the division from being done in integers.
    const double ratio = c.n_total == 0 ? std::numeric_limits<double>::quiet_NaN()
                                        : static_cast<double>(c.refined_pixels) / c.n_total;
    std::fprintf(out, "\\int N_Total = %ld\n", c.n_total);
    std::fprintf(out, "\\int Refined_Pixels = %ld\n", c.refined_pixels);
    std::fprintf(out, "\\float Ratio = %f\n", ratio);
  }
  std::fprintf(out, "| bit number | number of pixels|\n");
  std::fprintf(out, "|    int     |     int         |\n");
  for (int b = 0; b <= 7; ++b) {
    // The first match wins. If the multiframe and dual bits are both 2, row 2 shows the multiframe
    // count and the dual count is not printed. Numbers with no assigned bit get no row, nor does a
    // bit above 7.
    const long* count = b == p->out_rh_bit    ? &c.radhit
                        : b == p->out_mo_bit  ? &c.multiframe
                        : b == p->out_du_bit  ? &c.dual
                        : b == p->out_box_bit ? &c.box
                                              : nullptr;
    if (count != nullptr) std::fprintf(out, "%12d %17ld\n", b, *count);
  }
}
