// tessback's outputs: the repaired regridded frame, its coverage map and
// its uncertainty image, each under the regridded frame's header.
#include <fitsio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "reproject/tessback/tessback_frame.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/module/module_naming.h"
#include "support/module/run_frame_codes.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

// Formatted with %2.1f into the first COMMENT card of each output, so the card reads 3.3 and a
// second decimal would be rounded away.
constexpr double kTessbackVersion = 3.3;
// Shared by the coverage and uncertainty outputs for both a failed create and a failed header
// copy.
constexpr const char* kCopyText = "Error in copying hdr for %s\n";

// Returns false in every case, so a helper can record the code and leave in one statement.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTbFnOutput, message);
  return false;
}

// The field holds kTessbackName bytes with the closing null, so the longest name that fits has
// kTessbackName - 1 characters. A longer one is refused, not cut, and the field keeps its old
// content.
bool set_name(char* field, const std::string& name, ModuleStatus* s) {
  if (name.size() + 1 > static_cast<std::size_t>(kTessbackName)) {
    std::printf("Output: Error in creating %s\n", name.c_str());
    return fail(s, kTbMsgFopen);
  }
  std::snprintf(field, kTessbackName, "%s", name.c_str());
  return true;
}

// Cards the output makes itself: its layout is always a 2-axis float image,
// whatever the regridded frame's layout or scaling was.
bool structural(const char* card) {
  static const char* const kKeys[] = {"SIMPLE", "BITPIX",   "NAXIS",   "EXTEND", "BZERO",  "BSCALE",
                                      "BLANK",  "CHECKSUM", "DATASUM", "PCOUNT", "GCOUNT", "END"};
  char name[FLEN_KEYWORD];
  int len = 0, st = 0;
  skyweave::card_key_name(card, name, &len, &st);
  // NAXIS matches as a prefix, so NAXIS1 and NAXIS2 are dropped with it. The other keys must match
  // in full: BLANK is dropped, but a key that merely starts with END, such as ENDTIME, is kept.
  for (const char* key : kKeys) {
    const std::size_t n = std::strlen(key);
    if (std::strncmp(name, key, n) != 0) continue;
    if (std::strcmp(key, "NAXIS") == 0 || name[n] == '\0') return true;
  }
  return false;
}

// Appends the non-structural cards of in to out and returns the CFITSIO status, 0 on success.
// CFITSIO numbers header cards from 1, and the loop stops at the first error.
int copy_header(fitsfile* in, fitsfile* out) {
  int status = 0, nkeys = 0, more = 0;
  if (fits_get_hdrspace(in, &nkeys, &more, &status) != 0) return status;
  for (int k = 1; k <= nkeys; ++k) {
    char card[FLEN_CARD];
    if (fits_read_record(in, k, card, &status) != 0) return status;
    // fits_create_img has already written the layout cards of the new image; copying these too
    // would duplicate or contradict them.
    if (structural(card)) continue;
    if (fits_write_record(out, card, &status) != 0) return status;
  }
  return status;
}

// What differs between the three outputs of write_file. The texts are printf formats: comment
// takes the version as a double, the other two take the file name. A failed header copy has no
// code here because it gives kTbMsgBadHeader for every kind.
struct OutputKind {
  const char* comment;      // first COMMENT card
  const char* create_text;  // message of a failed create
  int create_message;       // its message code
  const char* copy_text;    // message of a failed header copy
  int write_message;        // message code of a failed pixel write
  bool coverage;            // BUNIT "" "Pixel Area "
};

// Creates one output, copies the header, adds its own cards, writes the pixels and commits. The
// data must hold regridded_nx * regridded_ny values. False means that s->code is set and a message
// has been printed.
bool write_file(const char* bang_name, fitsfile* header_from, const OutputKind& kind,
                const TessbackOptions* o, const std::vector<double>& data, ModuleStatus* s) {
  // Skips the leading "!" that tessback_output_names puts before every name, so bang_name must not
  // be empty.
  const std::string name = bang_name + 1;
  std::string reason;
  skyweave::FitsOutput out;
  int st = 0;
  long axes[2] = {o->regridded_nx, o->regridded_ny};
  // The image is created only if the file was, since the second call needs an open file.
  if (!out.create(name, &reason) || fits_create_img(out.get(), FLOAT_IMG, 2, axes, &st) != 0) {
    std::printf(kind.create_text, name.c_str());
    return fail(s, kind.create_message);
  }
  if ((st = copy_header(header_from, out.get())) != 0) {
    std::printf(kind.copy_text, name.c_str());
    return fail(s, kTbMsgBadHeader);
  }
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, kind.comment, kTessbackVersion);
  // From here the CFITSIO calls share st and do nothing once it is nonzero, so an error in a card
  // is caught by the single check after the pixels.
  fits_write_comment(out.get(), text, &st);
  fits_write_comment(out.get(), skyweave::local_date_text().c_str(), &st);
  // Update, not write: a BUNIT card copied from the regridded frame is replaced instead of
  // standing beside a second one.
  if (kind.coverage) fits_update_key_str(out.get(), "BUNIT", "", "Pixel Area ", &st);
  // Widened before the multiplication, so the pixel count of a large frame does not overflow int.
  const LONGLONG n = static_cast<LONGLONG>(o->regridded_nx) * o->regridded_ny;
  errno = 0;
  // TDOUBLE describes the buffer in memory; the file itself was created as FLOAT_IMG, so values
  // are stored in single precision.
  skyweave::write_fits_pixels(out.get(), TDOUBLE, 1, n, data.data(), &st);
  if (st != 0 || !out.commit(&reason)) {
    std::printf("Output: Error in writing data for  %s\n", name.c_str());
    return fail(s, kind.write_message);
  }
  return true;
}

}  // namespace

// Builds the output names that tessback_output later opens. An empty coverage or uncertainty name
// means that this file is not written, which is why both are cleared before anything can fail.
void tessback_output_names(TessbackFrame* fr, const TessbackOptions* o, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  const std::string base = module_base_name(fr->image);
  fr->output_cov[0] = '\0';
  fr->output_unc[0] = '\0';
  if (!set_name(fr->output, "!" + module_output_name(o->prefix, "_", base), s)) return;
  // With prefix T, root a and suffix cov the name becomes !T_a_cov.fits.
  if (o->cov_suffix[0] != '\0' && module_has_extension(base)) {
    const std::string cov =
        std::string("!") + o->prefix + "_" + module_root_name(base) + "_" + o->cov_suffix + ".fits";
    if (!set_name(fr->output_cov, cov, s)) return;
  }
  // A repaired uncertainty needs both the input's and the regridded frame's uncertainty, so one
  // alone gives no output.
  if (fr->unc[0] != '\0' && fr->regridded_unc[0] != '\0') {
    set_name(fr->output_unc,
             "!" + module_output_name(o->prefix, "_unc_", module_base_name(fr->unc)), s);
  }
}

// Writes the image, then the coverage, then the uncertainty, and stops at the first failure; files
// committed before it are not removed here.
void tessback_output(TessbackFrame* fr, const TessbackOptions* o, ModuleStatus* s,
                     const TessbackArrays& a) {
  if (module_inherits_failure(s)) return;
  if (s->verbose) std::printf("in file[%s]\noutfile[%s]\n", fr->image, fr->output);
  skyweave::FitsFile tpl;
  int st = 0;
  // The regridded frame is opened once and serves as header source for all the outputs.
  if (skyweave::open_fits_input(tpl.out(), fr->regridded, &st) != 0) {
    std::printf("Output: Error in opening %s\n", fr->regridded);
    fail(s, kTbMsgFopen);
    return;
  }
  const OutputKind image{"TESSBACK Module Version %2.1f image created",
                         "Output: Error in creating %s\n",
                         kTbMsgFopen,
                         "Output: Error in copying header %s\n",
                         kFrameMsgWriteData,
                         false};
  if (!write_file(fr->output, tpl.get(), image, o, a.out_image, s)) return;
  if (fr->output_cov[0] != '\0') {
    const OutputKind cov{"TESSBACK Module Version %2.1f Coverage image created",
                         kCopyText,
                         kTbMsgBadHeader,
                         kCopyText,
                         kTbMsgKeywordWrite,
                         true};
    if (!write_file(fr->output_cov, tpl.get(), cov, o, a.out_cov, s)) return;
  }
  // The name alone is not enough: the repair fills out_unc only when use_unc is set.
  if (fr->output_unc[0] != '\0' && o->use_unc) {
    if (s->verbose) std::printf("unc out [%s]\nunc in [%s]\n", fr->output_unc, fr->unc);
    const OutputKind unc{"TESSBACK Module Version %2.1f Uncertainty image created",
                         kCopyText,
                         kTbMsgBadHeader,
                         kCopyText,
                         kTbMsgKeywordWrite,
                         false};
    if (!write_file(fr->output_unc, tpl.get(), unc, o, a.out_unc, s)) return;
    if (s->verbose) std::printf("tessback_output: Results written to file(s).\n");
  }
}
