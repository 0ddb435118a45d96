// tesspaircull's dual-outlier images: the deviation image's header groups
// (the pointing group with whatever WCS form the input has: CD matrix or
// CDELT/CROTA2), the module's cards and the output copy, written whole
// through the output-file writer.
#include <cstdio>
#include <ctime>
#include <string>

#include "outliers/common/header_groups.h"
#include "outliers/tesspaircull/tesspaircull.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/module/module_naming.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

constexpr int kMsgOpen = 0x11;
constexpr int kMsgKeyword = 0x07;

// Sets the status and returns false, so a failing step can report and leave in one statement. It
// replaces whatever code the status held.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTpFnOutput, message);
  return false;
}

// Lists the keyword groups to carry over from the input header. The function code is that of the
// header copy, so a failure there is told apart from one in tesspaircull_output itself.
HeaderCopyPlan copy_plan() {
  HeaderCopyPlan plan;
  plan.function = kTpFnCopyHdr;
  HeaderGroup pointing = header_group({"CRVAL1", "CRVAL2", "RADESYS", "EQUINOX", "CTYPE1", "CTYPE2",
                                       "CRPIX1", "CRPIX2", "RA_CMD", "DEC_CMD", "CDELT1", "CDELT2",
                                       "CROTA2", "CD1_1", "CD1_2", "CD2_1", "CD2_2"});
  HeaderGroup offsets = header_group({"TWRPOFFX", "TWRPOFFY"});
  // Of the groups built in this function, this is the only one marked required; pointing stays
  // optional because an input has either the CD cards or the CDELT/CROTA2 cards, not necessarily
  // both.
  offsets.required = true;
  plan.groups = {standard_group(),
                 programme_group(),
                 time_group(),
                 pointing,
                 photometric_group(),
                 data_flow_group(),
                 offsets,
                 header_group({"REFINED", "REST_RA", "REST_DEC"})};
  return plan;
}

bool write_comments(fitsfile* f) {
  char version[80];
  std::snprintf(version, sizeof version, "TESSPAIRCULL Module Version %2.1f image created",
                kTesspaircullVersion);
  int st = 0;
  fits_write_comment(f, version, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  // -32 is the FITS code for 32-bit floating point, which FLOAT_IMG already gave the new image.
  // The update therefore keeps the value and only sets the card's comment.
  int bitpix = -32;
  fits_update_key(f, TINT, "BITPIX", &bitpix, "Bits per pixel- floating point", &st);
  return st == 0;
}

// The CFITSIO calls share st, and after the first error the rest do nothing, so the final test
// covers them all. The values are passed through non-const pointers, hence the local copies of the
// limits and the base name.
bool write_cards(fitsfile* f, const TesspaircullParams* p, const std::string& input, int negated) {
  int st = 0;
  std::string base = module_base_name(input);
  fits_update_key(f, TSTRING, "INT_IMG", &base[0], "input interpolated detection map", &st);
  // One limit card is written, and the image limit comes first: -mi 3 with -mf 0.5 gives MAXIMG =
  // 3 and no MAXFRAC, although the thinning applies both. With the image limit off, the argument
  // step's rule asks for a fraction that is not NaN, so MAXFRAC has a number to hold.
  if (p->max_outl_image > 0) {
    int maximg = p->max_outl_image;
    fits_update_key(f, TINT, "MAXIMG", &maximg, "Max # of Oultlier Images", &st);
  } else {
    double maxfrac = p->max_outl_frac;
    fits_update_key(f, TDOUBLE, "MAXFRAC", &maxfrac, "Max Oultlier Fraction", &st);
  }
  fits_update_key(f, TINT, "NOUTLIER", &negated, "number of dual_outliers", &st);
  return st == 0;
}

}  // namespace

// j must be a valid image index. A list, when given, wins over the prefix, and its length was
// checked against the images when it was read.
std::string tesspaircull_output_name(const TesspaircullParams* params,
                                     const TesspaircullImages* images, int j) {
  if (!images->outputs.empty()) return images->outputs[static_cast<std::size_t>(j)];
  const std::string stem =
      module_root_name(module_base_name(images->images[static_cast<std::size_t>(j)].name));
  // The prefix is split so that its directory leads and its file part follows the image's stem:
  // with the default prefix, frame_1.fits becomes frame_1_dualoutlier.fits.
  return module_dir_part(params->prefix) + stem + "_" + module_file_part(params->prefix) + ".fits";
}

// Copies the header from input and writes pixels as the new image. The image takes its axes from
// the input, while the number of elements written comes from pixels, so the caller must pass
// exactly one value per input pixel.
bool tesspaircull_output(const std::vector<float>& pixels, int negated,
                         const TesspaircullParams* params, const std::string& input,
                         const std::string& output, skyweave::OutputBatch* batch,
                         ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  if (status->verbose) {
    std::printf("in file[%s]\n", input.c_str());
    std::printf("outfile[%s]\n", output.c_str());
  }
  skyweave::FitsFile in;
  skyweave::FitsOutput out;
  std::string error;
  int st = 0;
  long naxes[2] = {0, 0};
  // The order matters: the axes are read from the input before the output image is created with
  // them. The first failure stops the chain. CFITSIO errors go to st and the writer's own go to
  // error, so the text is printed only when there is some.
  if (skyweave::open_fits_input(in.out(), input.c_str(), &st) != 0 ||
      fits_get_img_size(in.get(), 2, naxes, &st) != 0 || !out.create(output, &error) ||
      fits_create_img(out.get(), FLOAT_IMG, 2, naxes, &st) != 0) {
    if (!error.empty()) std::printf("%s\n", error.c_str());
    return fail(status, kMsgOpen);
  }
  // Returns without fail(), which would overwrite the status given to the copy with this
  // function's code.
  if (!copy_header_groups(in.get(), out.get(), copy_plan(), status)) return false;
  // The header is finished before any pixel is written; cards added later could make CFITSIO shift
  // the data to make room.
  if (!write_comments(out.get())) return fail(status, kMsgKeyword);
  if (!write_cards(out.get(), params, input, negated)) return fail(status, kTpMsgWriteData);
  skyweave::write_fits_pixels(out.get(), TFLOAT, 1, static_cast<LONGLONG>(pixels.size()),
                              pixels.data(), &st);
  // st is tested first, so an output whose pixel write failed is never committed.
  if (st != 0 || !out.commit(&error, batch)) {
    if (!error.empty()) std::printf("%s\n", error.c_str());
    return fail(status, kTpMsgWriteData);
  }
  if (status->verbose) std::printf("tesspaircull_output: Results written to file(s).\n");
  return true;
}
