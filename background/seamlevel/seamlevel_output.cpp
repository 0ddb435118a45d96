/*
 * Writes the offset tables and the corrected frames, and turns failures into printed messages and
 * status codes. An OffsetTable is opened, given its header and rows, then committed.
 * seamlvl_output builds one frame in a fixed order: header, image size, keywords, pixels, close.
 * With a pending list the finished file waits there until commit_frames renames it with the
 * others; without one it is renamed at once.
 */
#include "background/seamlevel/seamlevel_output.h"

#include <fitsio.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/module/module_naming.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

using skyweave::FitsFile;

std::string cluster_table_name(const std::string& table, int cluster) {
  const std::string dir = module_dir_part(table);
  const std::string file = module_file_part(table);
  const std::string k = "_" + std::to_string(cluster);
  // Searching the file part alone keeps a dot in a folder name from being taken for the extension:
  // ./run.d/offsets with cluster 2 gives ./run.d/offsets_2, and a.b.tbl gives a.b_2.tbl.
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return dir + file + k;
  return dir + file.substr(0, dot) + k + file.substr(dot);
}

std::string corrected_frame_name(const std::string& prefix, const std::string& frame) {
  return module_output_name(prefix, "_", module_base_name(frame));
}

bool OffsetTable::open(const std::string& path, const std::string& shown, ModuleStatus* status) {
  if (out_.open(path)) return true;
  std::printf("Error in opening Output Table File %s\n", shown.c_str());
  status->code = module_code(kSlFnCompute, kMsgFopenFailed);
  return false;
}

void OffsetTable::write_header(double weight) {
  if (weight != 0.0) std::fprintf(out_.get(), "\\float Diagonal_Weight = %f\n", weight);
  std::fprintf(out_.get(), "|Image_id|    Offset   |  del_Offset  | outliers |\n");
  std::fprintf(out_.get(), "|  int   |    real     |     real     |   int    |\n");
}

void OffsetTable::write_row(int image_id, double offset, double error, int outlier) {
  // The field widths leave blanks under the header's bars at columns 0, 9, 23 and 38, so the
  // widths and the header lines must change together. A value such as -1.23457e-01 fills its 12
  // characters exactly.
  std::fprintf(out_.get(), " %8d  %12.5e  %12.5e  %5d\n", image_id, offset, error, outlier);
}

bool OffsetTable::commit(ModuleStatus* status) {
  std::string error;
  // The results of the fprintf calls are not tested as they are made, so a failed write is first
  // reported here.
  if (out_.commit(&error)) return true;
  std::printf("Error in writing Output Table File %s\n", error.c_str());
  status->code = module_code(kSlFnCompute, kSlMsgWriteData);
  return false;
}

namespace {

// The correction keywords, in their order; false (with the message and
// 0x1F001F) when one of the first ones fails.
bool write_keywords(fitsfile* f, int cluster, const SeamlvlParams& p, ModuleStatus* s) {
  // CFITSIO calls return at once when the status passed in is already positive, so one fs runs
  // through them all: a failed comment is reported by the CLUSTER check, a failed WEIGHT by the
  // OVRLPDC check.
  int fs = 0;
  char version[80];
  std::snprintf(version, sizeof version,
                "Overlap Consistency Correction  Version %2.1f Module image created",
                seamlvl_spec().version);
  fits_write_comment(f, version, &fs);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &fs);
  if (fits_update_key(f, TINT, "CLUSTER", &cluster, "image belongs to this cluster", &fs) != 0) {
    std::printf("Error writing keyword CLUSTER: %d\n", fs);
    s->code = module_code(kSlFnOutput, kSlMsgWriteData);
    return false;
  }
  if (p.weight != 0.0) {
    fits_update_key_flt(f, "WEIGHT", static_cast<float>(p.weight), 6,
                        "input weight added to diagonal elements", &fs);
  }
  if (fits_update_key_flt(f, "OVRLPDC", static_cast<float>(p.offset), 6, "Correction Offset",
                          &fs) != 0) {
    std::printf("Error writing keyword Eps: %f\n", p.offset);
    s->code = module_code(kSlFnOutput, kSlMsgWriteData);
    return false;
  }
  if (fits_update_key_flt(f, "OVRLPDCD", static_cast<float>(p.offset_error), 6,
                          "Correction Offset Error", &fs) != 0) {
    std::printf("Error writing keyword Del_Eps: %f\n", p.offset_error);
    s->code = module_code(kSlFnOutput, kSlMsgWriteData);
    return false;
  }
  int mark = p.outlier_mark;
  fits_update_key(f, TINT, "OVRLPOUT", &mark,
                  mark ? "Offset is an  Outlier" : "Offset is not an  Outlier", &fs);
  // screen_and_centre raises this flag when it screens a cluster; without screening the limits
  // would describe a test that was not made.
  if (p.outlier_flag) {
    int min_images = p.min_images;
    fits_update_key(f, TINT, "MINIMGS", &min_images, "Minimum images used for Outlier detection",
                    &fs);
    fits_update_key_flt(f, "SIGMA_T", static_cast<float>(p.top), 6,
                        "top threshhold for outlier detection", &fs);
    fits_update_key_flt(f, "SIGMA_B", static_cast<float>(p.bottom), 6,
                        "bottom threshhold for outlier detection", &fs);
  }
  // A failed later keyword shows as a failure of the pixel write.
  return true;
}

// The input's header on the new file, as a two-axis image of its BITPIX.
bool copy_header(fitsfile* in, fitsfile* out, const SeamlvlCurrent& c, ModuleStatus* s) {
  int fs = 0, bitpix = 0;
  fits_copy_header(in, out, &fs);
  fits_get_img_type(in, &bitpix, &fs);
  long naxes[2] = {c.nx, c.ny};
  // The copied header brings the input's own axes. Resizing to nx by ny keeps its BITPIX and fits
  // the image to the pixels written next.
  fits_resize_img(out, bitpix, 2, naxes, &fs);
  if (fs == 0) return true;
  std::printf("Output: Error %d in copying header %s\n", fs, c.input.c_str());
  s->code = module_code(kSlFnOutput, kSlMsgBadFitsHdr);
  return false;
}

}  // namespace

bool seamlvl_output(int cluster, const SeamlvlCurrent& c, const SeamlvlParams& p, ModuleStatus* s,
                    const std::vector<double>& pixels, PendingFrames* pending) {
  if (module_inherits_failure(s)) return false;
  if (s->verbose) std::printf("in file[%s]\noutfile[%s]\n", c.input.c_str(), c.output.c_str());
  FitsFile in, out;
  skyweave::OutputFile file;
  std::string error;
  int fs = 0;
  // The chain stops at the first failure, and the temporary's name is asked for only after begin
  // has succeeded. A failed begin leaves fs at 0, so its reason is in error, not in the FITS
  // status.
  if (skyweave::open_fits_input(in.out(), c.input.c_str(), &fs) != 0 ||
      !file.begin(c.output, &error) ||
      fits_create_file(out.out(), file.fits_create_name().c_str(), &fs) != 0) {
    if (!error.empty()) std::printf("Output: %s\n", error.c_str());
    s->code = module_code(kSlFnOutput, kMsgFopenFailed);
    return false;
  }
  if (!copy_header(in.get(), out.get(), c, s) || !write_keywords(out.get(), cluster, p, s)) {
    return false;
  }
  errno = 0;
  skyweave::write_fits_pixels(out.get(), TDOUBLE, 1, static_cast<LONGLONG>(pixels.size()),
                              pixels.data(), &fs);
  // Closing flushes what the library still buffers, so a write failure may show only here. It has
  // to come before the rename, or an incomplete file could appear under the final name.
  if (fs == 0) fs = close_fits_output(&out, file.temp_path());
  if (fs != 0) {
    // Named by the output's own name: the library's messages name the temporary.
    std::printf("Output: %s: %s\n", c.output.c_str(), skyweave::fits_status_text(fs).c_str());
    // The library stacks its messages; left there, they could turn up with a later, unrelated
    // error.
    fits_clear_errmsg();
    s->code = module_code(kSlFnOutput, kSlMsgWriteData);
    return false;
  }
  if (pending != nullptr) {
    pending->push_back(std::move(file));
  } else if (!file.commit(&error)) {
    std::printf("Output: %s\n", error.c_str());
    s->code = module_code(kSlFnOutput, kSlMsgWriteData);
    return false;
  }
  if (s->verbose) std::printf("seamlvl_output: Results written to file(s).\n");
  return true;
}

bool commit_frames(PendingFrames* pending, ModuleStatus* status) {
  for (skyweave::OutputFile& f : *pending) {
    std::string error;
    if (!f.commit(&error)) {
      std::printf("Output: %s\n", error.c_str());
      status->code = module_code(kSlFnOutput, kSlMsgWriteData);
      // Frames renamed before the failure stay in place, and clearing the list removes the
      // temporaries of the rest. With three frames and a failure on the second, the first remains
      // and the third never appears.
      pending->clear();
      return false;
    }
  }
  pending->clear();
  return true;
}
