// One image of the twins: read whole as doubles, then written corrected,
// under the prefix as a new file or over its input, always under a
// temporary name first and renamed when complete.
#include <fitsio.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "background/offsets/offsets.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"
#include "support/output/output_file.h"

using skyweave::FitsFile;

namespace {

void fail(ModuleStatus* s, int function, int message) { s->code = module_code(function, message); }

// CFITSIO calls do nothing once the status is set, so the single test after the reads catches a
// failure in any of them. An image with two axes gets a depth of 1.
bool read_sizes(fitsfile* f, OffsetImage* image, ModuleStatus* s) {
  int fs = 0, naxis = 0;
  long n1 = 0, n2 = 0, n3 = 1;
  fits_read_key(f, TINT, "NAXIS", &naxis, nullptr, &fs);
  fits_read_key(f, TLONG, "NAXIS1", &n1, nullptr, &fs);
  fits_read_key(f, TLONG, "NAXIS2", &n2, nullptr, &fs);
  // A two-axis image has no NAXIS3 card, and asking for it would turn a valid file into a read
  // error.
  if (fs == 0 && naxis >= 3) fits_read_key(f, TLONG, "NAXIS3", &n3, nullptr, &fs);
  // The limit of 2^30 on each axis keeps the casts to int below in range. A length of 0 passes and
  // gives an image without pixels.
  if (fs != 0 || n1 < 0 || n2 < 0 || n3 < 0 || n1 > 1L << 30 || n2 > 1L << 30 || n3 > 1L << 30) {
    std::printf("read_data: Error reading keywords for %s \n", image->input.c_str());
    fail(s, kOfFnReadData, kOfMsgKeywordRead);
    return false;
  }
  image->nx = static_cast<int>(n1);
  image->ny = static_cast<int>(n2);
  image->nz = static_cast<int>(n3);
  return true;
}

// The two COMMENT cards and OVRLPDC.
bool write_keywords(const OffsetTwin& twin, fitsfile* f, const OffsetOptions& o, ModuleStatus* s) {
  // Must run after the header has been copied. OVRLPDC is updated, so a card brought along from
  // the input is replaced and not doubled, while the COMMENT cards add up with each run.
  int fs = 0;
  char created[120];
  std::snprintf(created, sizeof created, twin.created_comment, offsets_spec(twin).version);
  fits_write_comment(f, created, &fs);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &fs);
  if (fs != 0) {
    fail(s, kOfFnOutput, kOfMsgKeywordWrite);
    return false;
  }
  // The value is the offset as the table gives it, without the twin's sign: for 2.5, offsetpeel
  // subtracts and offsetpile adds, and both write 2.5. The local copy is there because CFITSIO
  // takes a non-const pointer.
  double offset = o.offset;
  if (fits_update_key(f, TDOUBLE, "OVRLPDC", &offset, "Correction Offset", &fs) != 0) {
    fail(s, kOfFnOutput, kOfMsgKeywordWrite);
    return false;
  }
  return true;
}

// Opens the output's temporary: a copy of the input's header (prefix) or of
// the whole input file, positioned at the image's unit (in place).
bool open_output(const OffsetImage& image, const OffsetOptions& o, fitsfile* in,
                 skyweave::OutputFile* file, FitsFile* out, ModuleStatus* s) {
  std::string error;
  const bool began =
      o.prefix_flag ? file->begin(image.output, &error) : file->begin_update(image.input, &error);
  int fs = 0;
  // If begin fails, no file is created and error holds the reason. If the creation fails instead,
  // error is empty and only the second message appears.
  if (!began || fits_create_file(out->out(), file->fits_create_name().c_str(), &fs) != 0) {
    if (!error.empty()) std::printf("Output: %s\n", error.c_str());
    std::printf(o.prefix_flag ? "Error opening Rmask file %s\n" : "Error opening Image file %s\n",
                image.output.c_str());
    fail(s, kOfFnOutput, kMsgFopenFailed);
    return false;
  }
  if (o.prefix_flag) {
    fits_copy_header(in, out->get(), &fs);
  } else {
    // The three ones copy the units before, at and after the current one. With the image in unit
    // 2, the copy has the same numbering, and the move back to 2 makes the keywords and pixels
    // land there and not in another unit.
    int hdu = 1;
    fits_get_hdu_num(in, &hdu);
    fits_copy_file(in, out->get(), 1, 1, 1, &fs);
    fits_movabs_hdu(out->get(), hdu, nullptr, &fs);
  }
  if (fs != 0) {
    // The file named is the output (never its temporary), with the reason.
    std::printf("Output: %s: %s\n", image.output.c_str(), skyweave::fits_status_text(fs).c_str());
    std::printf("Output: Error in copying header %s\n", image.input.c_str());
    fail(s, kOfFnOutput, kOfMsgFitsHdr);
    return false;
  }
  return true;
}

}  // namespace

bool offsetpeel_read_fits(const OffsetTwin& twin, std::vector<double>* pixels, OffsetImage* image,
                          OffsetOptions* o, ModuleStatus* s, FitsFile* in) {
  if (s->verbose)
    std::printf("read_data: Reading input data from FITS file %s\n", image->input.c_str());
  FitsFile& f = *in;
  int fs = 0;
  if (skyweave::open_fits_input(f.out(), image->input.c_str(), &fs) != 0) {
    std::printf("Error in opening file [%s]\n", image->input.c_str());
    fail(s, kOfFnReadData, kMsgFopenFailed);
    return false;
  }
  if (s->verbose) std::printf("read_data: Reading Keywords \n");
  if (!read_sizes(f.get(), image, s)) return false;
  if (s->verbose) {
    std::printf(" %s->I_NX  = %d \n", twin.size_name, image->nx);
    std::printf(" %s->I_NY = %d \n", twin.size_name, image->ny);
    std::printf(" %s->I_NZ = %d \n", twin.size_name, image->nz);
  }
  // The cast on the first factor makes the whole product 64-bit; 50000 x 50000 pixels would
  // already overflow an int.
  const long long count = static_cast<long long>(image->nx) * image->ny * image->nz;
  o->pixel_count = static_cast<int>(count);
  // A failed allocation becomes a status code here, so the row loop ends as it does for other read
  // errors.
  try {
    pixels->assign(static_cast<std::size_t>(count), 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", image->input.c_str());
    fail(s, kOfFnReadData, kMsgMallocFailed);
    return false;
  }
  // A null value of 0 tells CFITSIO not to check for undefined pixels, so NaN comes through as
  // NaN. A nonzero value here would replace such pixels, and the offset would then be added to the
  // replacement.
  double nulval = 0.0;
  int anynul = 0;
  // Pixels count from 1 in CFITSIO. An image without pixels skips the read and succeeds with an
  // empty vector.
  if (count > 0 &&
      fits_read_img(f.get(), TDOUBLE, 1, count, &nulval, pixels->data(), &anynul, &fs) != 0) {
    std::printf("read_data: Error reading keywords for %s \n", image->input.c_str());
    fail(s, kOfFnReadData, kOfMsgKeywordRead);
    return false;
  }
  if (s->verbose) {
    std::printf("read_data: Input FITS file read successfully: %s\n", image->input.c_str());
    std::printf("read_data: NX = %d\nread_data: NY = %d\nread_data: Num_Frames = %d\n", image->nx,
                image->ny, image->nz);
  }
  return true;
}

bool offsetpeel_output(const OffsetTwin& twin, const OffsetImage& image, const OffsetOptions& o,
                       ModuleStatus* s, const std::vector<double>& pixels, fitsfile* in,
                       skyweave::OutputBatch* batch) {
  if (s->verbose)
    std::printf("in file[%s]\noutfile[%s]\n", image.input.c_str(), image.output.c_str());
  FitsFile out;
  int fs = 0;
  skyweave::OutputFile file;
  if (!open_output(image, o, in, &file, &out, s)) return false;
  // Cards go in before the pixels, while the header can still grow without moving data already
  // written.
  if (!write_keywords(twin, out.get(), o, s)) return false;
  skyweave::write_fits_pixels(out.get(), TDOUBLE, 1, static_cast<LONGLONG>(pixels.size()),
                              pixels.data(), &fs);
  std::string error;
  // CFITSIO may hold data back until the file is closed, so a full disk can show up only now.
  // Closing therefore comes before commit, and its failure keeps the file out of the batch.
  if (fs == 0) fs = skyweave::close_fits_output(&out, file.temp_path());
  if (fs != 0) error = image.output + ": " + skyweave::fits_status_text(fs);
  // commit runs only with a clean status, so error holds either the CFITSIO text set above or the
  // reason commit gives.
  if (fs != 0 || !file.commit(&error, batch)) {
    std::printf("Output: %s\n", error.c_str());
    fail(s, kOfFnOutput, frame_module_write_data(twin.module));
    return false;
  }
  return true;
}
