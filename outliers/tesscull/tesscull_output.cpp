// tesscull's outputs: the deviation images (made once, whole, under a
// temporary name of the output-file writer; later tiles write only their
// window and the running outlier count into it; the image takes its name
// after the last tile that overlaps its frame) and the QA file.
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "outliers/common/header_groups.h"
#include "outliers/tesscull/tesscull.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/module/module_naming.h"
#include "support/output/output_stream.h"

namespace {

// Shared by the image steps and the QA writer; the function code beside it tells the two apart.
constexpr int kMsgOpen = 0x11;

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTcFnOutput, message);
  return false;
}

}  // namespace

HeaderCopyPlan tesscull_copy_plan(const TesscullParams* p) {
  HeaderCopyPlan plan;
  plan.function = kTcFnCopyHdr;
  plan.cd = p->cd;
  // The flags are set on local groups before plan.groups is built, because the braced list takes
  // the groups by value; a flag changed after that would not reach the plan.
  HeaderGroup pointing = pointing_group(), photometric = photometric_group(),
              data_flow = data_flow_group();
  pointing.report_write = true;
  photometric.report_read = photometric.report_write = true;
  data_flow.report_read = data_flow.report_write = true;
  HeaderGroup offsets = header_group({"TWRPOFFX", "TWRPOFFY"});
  offsets.required = offsets.report_write = true;
  HeaderGroup refined = header_group({"REFINED", "REST_RA", "REST_DEC"});
  refined.report_write = true;
  plan.groups = {standard_group(), programme_group(), time_group(), pointing,
                 photometric,      data_flow,         offsets,      refined};
  return plan;
}

namespace {

bool write_comment(fitsfile* f, const std::string& text) {
  // Starts from zero on each call because CFITSIO routines do nothing when they are handed an
  // earlier error.
  int st = 0;
  return fits_write_comment(f, text.c_str(), &st) == 0;
}

// The cards after the copied header: two COMMENTs, BITPIX, BUNIT, INT_IMG,
// the thresholds, THR_OPT and NOUTLIER.
bool write_cards(fitsfile* f, const TesscullParams* p, const std::string& frame, int noutlier) {
  char version[80];
  std::snprintf(version, sizeof version, "TESSCULL Module Version %2.1f image created",
                kTesscullVersion);
  if (!write_comment(f, version) || !write_comment(f, skyweave::local_date_text())) return false;
  // One status runs through all the updates below. CFITSIO skips the later calls once it is set,
  // so the first failure survives to the single test at the end.
  int st = 0;
  int bitpix = -32;
  // fits_update_key takes its value through a non-const pointer, so texts are passed as writable
  // local buffers and numbers as local copies of the const parameters.
  char empty[] = "";
  std::string base = module_base_name(frame);
  fits_update_key(f, TINT, "BITPIX", &bitpix, "Bits per pixel- floating point", &st);
  fits_update_key(f, TSTRING, "BUNIT", empty, "Standard Deviations", &st);
  fits_update_key(f, TSTRING, "INT_IMG", &base[0], "input interpolated image", &st);
  // judge ignores the thresholds in box mode, so the header then records the box size and bias in
  // their place.
  if (p->box_outlier != 0) {
    int bx = p->box_x, by = p->box_y, bias = p->box_median_bias;
    fits_update_key(f, TINT, "BOX_X", &bx, "X size of box", &st);
    fits_update_key(f, TINT, "BOX_Y", &by, "Y size of box", &st);
    fits_update_key(f, TINT, "MEDNBIAS", &bias, "box outlier median bias", &st);
  } else {
    double sb = p->bottom_threshold, stop = p->top_threshold;
    fits_update_key(f, TDOUBLE, "SIGMA_B", &sb, "bottom threshhold for outlier detection", &st);
    fits_update_key(f, TDOUBLE, "SIGMA_T", &stop, "top threshhold for outlier detection", &st);
  }
  int thr = p->thresh_option;
  fits_update_key(f, TINT, "THR_OPT", &thr, "threshold computing scheme", &st);
  fits_update_key(f, TINT, "NOUTLIER", &noutlier, "number of outliers", &st);
  return st == 0;
}

// The frame's whole image, NaN but for the part's window.
std::vector<float> first_pixels(const GeomFrame& g, const TesscullPart& part) {
  // The factors are widened before the multiplication, so the pixel count is not limited to the
  // range of int.
  std::vector<float> pixels(static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny),
                            std::numeric_limits<float>::quiet_NaN());
  const FrameWindowBounds& w = part.frame_window;
  for (int r = 0; r < w.height(); ++r) {
    for (int c = 0; c < w.width(); ++c) {
      // Moves from the window's row length to the frame's. With nx 100, row0 10, col0 20 and a
      // window 30 wide, r 2 and c 5 take element 2 * 30 + 5 = 65 to pixel 12 * 100 + 25 = 1225.
      pixels[static_cast<std::size_t>(w.row0 + r) * static_cast<std::size_t>(g.nx) +
             static_cast<std::size_t>(w.col0 + c)] =
          part.deviations[static_cast<std::size_t>(r) * static_cast<std::size_t>(w.width()) +
                          static_cast<std::size_t>(c)];
    }
  }
  return pixels;
}

bool create_image(int noutlier, const GeomFrame& g, TesscullParams* p,
                  const TesscullWorkNames* names, ModuleStatus* s, const TesscullPart& part,
                  skyweave::OutputFile* out) {
  skyweave::FitsFile frame, file;
  std::string error;
  int st = 0;
  // FITS lists the fastest-varying axis first, hence nx before ny, in agreement with the
  // row-by-row layout of first_pixels.
  long naxes[2] = {g.nx, g.ny};
  // The order matters: begin must come before fits_create_name is asked for, and the image can be
  // made only in a created file. The chain stops at the first failure.
  if (skyweave::open_fits_input(frame.out(), names->frame.c_str(), &st) != 0 ||
      !out->begin(names->output, &error) ||
      fits_create_file(file.out(), out->fits_create_name().c_str(), &st) != 0 ||
      fits_create_img(file.get(), FLOAT_IMG, 2, naxes, &st) != 0) {
    // Only begin fills error, so a failed FITS call prints no text here and shows in the status
    // code alone.
    if (!error.empty()) std::printf("%s\n", error.c_str());
    return fail(s, kMsgOpen);
  }
  if (!copy_header_groups(frame.get(), file.get(), tesscull_copy_plan(p), s)) return false;
  // Comes after the header copy so that the module's own cards replace copied ones of the same
  // keyword, since fits_update_key overwrites a card that exists.
  if (!write_cards(file.get(), p, names->frame, noutlier)) return fail(s, kTcMsgKeyword);
  std::vector<float> pixels = first_pixels(g, part);
  // Writing the whole image, NaN included, gives pixels outside this window a defined value, so
  // later tiles need to write only their own window.
  fits_write_img(file.get(), TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &st);
  // The result of closing is tested as well, because CFITSIO buffers its output and a write can
  // fail as late as the flush.
  if (st != 0 || skyweave::close_fits_output(&file, out->temp_path()) != 0) {
    return fail(s, kTcMsgWriteData);
  }
  return true;
}

// A later tile: the window and the running count, in place in the
// temporary.
bool update_image(int noutlier, ModuleStatus* s, const TesscullPart& part,
                  const skyweave::OutputFile& out) {
  skyweave::FitsFile f;
  int st = 0;
  // Opens the temporary, not the final name: the image takes that name only in
  // tesscull_finish_output.
  if (fits_open_file(f.out(), out.temp_path().c_str(), READWRITE, &st) != 0) {
    return fail(s, kMsgOpen);
  }
  const FrameWindowBounds& w = part.frame_window;
  // Window bounds count from 0 and include both ends, while CFITSIO counts from 1: columns 0 to 99
  // become 1 to 100.
  long first[2] = {w.col0 + 1, w.row0 + 1}, last[2] = {w.col1 + 1, w.row1 + 1};
  // A copy, because fits_write_subset wants a non-const pointer and the part is const here.
  std::vector<float> values = part.deviations;
  if (fits_write_subset(f.get(), TFLOAT, first, last, values.data(), &st) != 0) {
    return fail(s, kTcMsgWriteData);
  }
  // noutlier is the frame's total so far, not this tile's share, so it replaces the card left by
  // the tile before.
  if (fits_update_key(f.get(), TINT, "NOUTLIER", &noutlier, "number of outliers", &st) != 0) {
    return fail(s, kTcMsgKeyword);
  }
  if (skyweave::close_fits_output(&f, out.temp_path()) != 0) return fail(s, kTcMsgWriteData);
  return true;
}

}  // namespace

std::string tesscull_output_name(const TesscullParams* params, const TesscullFrames* frames,
                                 int k) {
  // A given list wins over the prefix. Its length was checked against the frames on reading, so k
  // is a valid index for both.
  if (!frames->outputs.empty()) return frames->outputs[static_cast<std::size_t>(k)];
  const std::string root =
      module_root_name(module_base_name(frames->frames[static_cast<std::size_t>(k)].name));
  // With prefix_dir "out/", root "a1" and prefix_base "outlier" this gives "out/a1_outlier.fits".
  // tesscull_set_prefix_parts must have split the prefix before.
  return params->prefix_dir + root + "_" + params->prefix_base + ".fits";
}

bool tesscull_output(int noutlier, int k, TesscullParams* params, const TesscullWorkNames* names,
                     ModuleStatus* status, const TesscullPart& part, const GeomFrame& frame) {
  if (module_inherits_failure(status)) return false;
  // The flag is only read here; the caller must set it after a first successful write, or the next
  // tile would create the image anew and lose the earlier windows.
  const bool written = params->written[static_cast<std::size_t>(k)] != 0;
  if (status->verbose) {
    std::printf("in file[%s]\n", names->frame.c_str());
    std::printf("outfile[%s]\n", names->output.c_str());
    std::printf("mg dims %d\n", frame.nx * frame.ny);
    std::printf("img open %d\n", written ? 1 : 0);
  }
  // The same OutputFile serves a frame through all its tiles, since it holds the temporary path
  // that update_image opens again.
  skyweave::OutputFile* out = &params->outputs[static_cast<std::size_t>(k)];
  const bool ok = written ? update_image(noutlier, status, part, *out)
                          : create_image(noutlier, frame, params, names, status, part, out);
  if (ok && status->verbose) std::printf("tesscull_output: Results written to file(s).\n");
  return ok;
}

bool tesscull_finish_output(int k, TesscullParams* params, skyweave::OutputBatch* batch,
                            ModuleStatus* status) {
  skyweave::OutputFile& out = params->outputs[static_cast<std::size_t>(k)];
  // An image that was never begun, as for a frame no tile overlaps, has nothing to commit and
  // counts as success.
  if (!out.active()) return true;
  // Taken before the commit so that the error message can still name the file afterwards.
  const std::string target = out.target();
  std::string error;
  if (out.commit(&error, batch)) return true;
  std::printf("Error in writing out the output file [%s]: %s\n", target.c_str(), error.c_str());
  return fail(status, kTcMsgWriteData);
}

bool tesscull_write_qa(const char* path, int max_count, int average, ModuleStatus* status) {
  skyweave::OutputStream qa;
  std::string error;
  if (!qa.open(path, &error)) {
    std::printf("Error in opening Output QA File %s\n", path);
    // Failures of the QA file are booked under kTcFnCompute, so fail(), which uses kTcFnOutput,
    // does not serve here.
    status->code = module_code(kTcFnCompute, kMsgOpen);
    return false;
  }
  std::fprintf(qa.get(), "MaxOutlierImage %d\n", max_count);
  std::fprintf(qa.get(), "AveOutlierImage %d\n", average);
  if (qa.commit(&error)) return true;
  std::printf("Error in writing Output QA File %s\n", error.c_str());
  status->code = module_code(kTcFnCompute, kTcMsgWriteData);
  return false;
}
