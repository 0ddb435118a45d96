// noisegauge_output: the S/N and noise images, each the input's header with
// BITPIX -32 and the SNR keywords, and the new pixels written once. Both are
// written under temporary names and renamed only when both are complete.
#include <fitsio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/noisegauge_codes.h"
#include "support/common/fits_file.h"
#include "support/common/target_name.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"
#include "support/output/output_file.h"

namespace {

constexpr const char* kPlaneComments[] = {"COMPUTATION PERFORMED ON FIRST PLANE ONLY",
                                          "COMPUTATION PERFORMED ON LAST PLANE ONLY"};

// Keywords every noisegauge output may carry; those this run does not write
// are removed, so a second run on an output leaves no stale ones.
constexpr const char* kSnrKeywords[] = {"SNRVERSN", "SNRINPUT", "SNRNFUNC", "SNRINTRP", "SNRGNCH1",
                                        "SNRGNCH2", "SNRGNCH3", "SNRGNCH4", "SNRCONFN", "SNRRDNS",
                                        "SNRRDN",   "SNRBOXX",  "SNRBOXY",  "SNRTRMFR", "SNREDGPX"};

// One output: its name without the "!", its values and its messages.
struct OutputPlan {
  std::string target;
  const double* values;
  const char* writer;  // "noisegauge_output_image" or "noisegauge_output_noise"
  const char* announce;
};

void delete_key_if_present(fitsfile* f, const char* key) {
  int status = 0;
  fits_delete_key(f, key, &status);
}

// The card position of an earlier run's plane comment, 0 when there is none.
int find_plane_comment(fitsfile* f, int* status) {
  int count = 0;
  fits_get_hdrspace(f, &count, nullptr, status);
  char card[FLEN_CARD];
  for (int k = 1; k <= count && *status == 0; ++k) {
    fits_read_record(f, k, card, status);
    if (std::strncmp(card, "COMMENT", 7) != 0) continue;
    for (const char* text : kPlaneComments) {
      if (std::strstr(card, text) != nullptr) return k;
    }
  }
  return 0;
}

// Whether this run writes the SNR keyword `key`.
bool writes_key(const std::string& key, const NoisegaugeRun& run) {
  const bool model = run.options.denominator == kNoisegaugeModel;
  const bool readnoise_image = !run.names.readnoise.empty();
  if (key == "SNRVERSN" || key == "SNRINPUT" || key == "SNRNFUNC") return true;
  if (key.compare(0, 7, "SNRGNCH") == 0 || key == "SNRCONFN") return model;
  if (key == "SNRRDNS") return model && readnoise_image;
  if (key == "SNRRDN") return model && !readnoise_image;
  if (key == "SNRTRMFR") return !model && run.options.trim_fraction > 0.0f;
  return !model;
}

// The plane comment, in place of an earlier run's one.
void write_plane_comment(fitsfile* f, const NoisegaugeRun& run, int* status) {
  const int at = find_plane_comment(f, status);
  if (run.options.data_plane == kNoisegaugeAllPlanes) {
    if (at > 0) fits_delete_record(f, at, status);
    return;
  }
  const char* text = kPlaneComments[run.options.data_plane == kNoisegaugeFirstPlane ? 0 : 1];
  if (at == 0) {
    fits_write_comment(f, text, status);
    return;
  }
  char card[FLEN_CARD];
  std::snprintf(card, sizeof card, "COMMENT %s", text);
  fits_modify_record(f, at, card, status);
}

// BITPIX -32 without scaling or checksums, NAXIS3 1 when one plane of
// several was processed.
void set_structure(fitsfile* f, const NoisegaugeRun& run, int* status) {
  for (const char* key : {"BSCALE", "BZERO", "BLANK", "CHECKSUM", "DATASUM"}) {
    delete_key_if_present(f, key);
  }
  int naxis = 0;
  long naxes[3] = {0, 0, 0};
  fits_get_img_param(f, 3, nullptr, &naxis, naxes, status);
  const bool one_of_several = run.image.planes > 1 && run.noise.planes == 1;
  if (one_of_several) naxes[2] = 1;
  fits_resize_img(f, FLOAT_IMG, naxis, naxes, status);
  fits_modify_comment(f, "BITPIX", "Single precision floating point", status);
  if (one_of_several) fits_modify_comment(f, "NAXIS3", "", status);
  fits_set_bscale(f, 1.0, 0.0, status);
}

void write_model_keys(fitsfile* f, const NoisegaugeRun& run, int* status) {
  const NoisegaugeOptions& o = run.options;
  for (int k = 0; k < 4; ++k) {
    char key[FLEN_KEYWORD];
    char comment[FLEN_COMMENT];
    std::snprintf(key, sizeof key, "SNRGNCH%d", k + 1);
    std::snprintf(comment, sizeof comment, "Read channel %d gain [electrons/DN]", k + 1);
    double gain = o.gain[k];
    fits_update_key(f, TDOUBLE, key, &gain, comment, status);
  }
  double confusion = o.confusion_sigma;
  fits_update_key(f, TDOUBLE, "SNRCONFN", &confusion, "Confusion noise [electrons]", status);
  if (!run.names.readnoise.empty()) {
    fits_update_key_longstr(f, "SNRRDNS", run.names.readnoise.c_str(),
                            "Read noise image [electrons]", status);
  } else {
    double read_noise = o.read_noise;
    fits_update_key(f, TDOUBLE, "SNRRDN", &read_noise, "Read noise [electrons]", status);
  }
}

void write_box_keys(fitsfile* f, const NoisegaugeRun& run, int* status) {
  int length = run.noise.box_length;
  int height = run.noise.box_height;
  fits_update_key(f, TINT, "SNRBOXX", &length, "Sample box length [pixels]", status);
  fits_update_key(f, TINT, "SNRBOXY", &height, "Sample box height [pixels]", status);
  if (run.options.trim_fraction > 0.0f) {
    float trim = run.options.trim_fraction;
    fits_update_key(f, TFLOAT, "SNRTRMFR", &trim, "Trim Fraction", status);
  }
  int edge = run.options.edge;
  fits_update_key(f, TINT, "SNREDGPX", &edge, "Edge pixels excluded from computation", status);
}

// DATE and the SNR keywords; an earlier run's keywords are updated in place
// and those this run does not write removed.
void write_snr_keys(fitsfile* f, const NoisegaugeRun& run, int* status) {
  static const char* kFunctions[] = {"STDDEV", "DATASCALE", "GAUSSDEV", "MODEL"};
  const int type = run.options.denominator;
  for (const char* key : kSnrKeywords) {
    if (!writes_key(key, run)) delete_key_if_present(f, key);
  }
  fits_write_date(f, status);
  fits_update_key_fixflt(f, "SNRVERSN", 1.5f, 2, "Version number of NOISEGAUGE program", status);
  fits_update_key_longstr(f, "SNRINPUT", run.names.input.c_str(), "Input signal image", status);
  fits_update_key_str(f, "SNRNFUNC", kFunctions[type - 1], "Noise computed by SNRNFUNC", status);
  if (type == kNoisegaugeModel) {
    write_model_keys(f, run, status);
  } else {
    fits_update_key_str(f, "SNRINTRP", "BiLinear", "Interpolation algorithm", status);
    write_box_keys(f, run, status);
  }
  write_plane_comment(f, run, status);
}

// One output under its temporary name: header copy, structure, keywords,
// pixels. Returns the CFITSIO status.
int write_output(fitsfile* input, const OutputPlan& plan, skyweave::OutputFile& out,
                 const NoisegaugeRun& run) {
  std::string error;
  if (!out.begin(plan.target, &error)) {
    std::printf("%s: %s\n", plan.writer, error.c_str());
    return FILE_NOT_CREATED;
  }
  const bool superverbose = run.status.superverbose != 0;
  const bool snr = std::strcmp(plan.writer, "noisegauge_output_image") == 0;
  int status = 0;
  skyweave::FitsFile file;
  fits_create_file(file.out(), out.fits_create_name().c_str(), &status);
  if (superverbose) std::printf("%s: Copying header from input file\n", plan.writer);
  fits_copy_header(input, file.get(), &status);
  set_structure(file.get(), run, &status);
  write_snr_keys(file.get(), run, &status);
  if (superverbose) std::printf("%s: Writing data\n", plan.writer);
  if (!snr && run.status.debug) {
    std::printf("noisegauge_output_noise: LengthX = %d  LengthY = %d\n",
                static_cast<int>(run.noise.nx), static_cast<int>(run.noise.ny));
    std::printf("noisegauge_output_noise: BoxLengthX = %d  BoxLengthX = %d\n", run.noise.box_length,
                run.noise.box_height);
  }
  const long count = run.noise.nx * run.noise.ny * run.noise.planes;
  skyweave::write_fits_pixels(file.get(), TDOUBLE, 1, count, plan.values, &status);
  fits_flush_file(file.get(), &status);
  if (snr && superverbose) std::printf("noisegauge_output_image: Closing output S/N image\n");
  if (status == 0) status = skyweave::close_fits_output(&file, out.temp_path());
  if (status != 0) {
    // Named by the output's own name with the reason; the library's
    // messages would name the hidden temporary.
    std::printf("%s: %s: %s\n", plan.writer, plan.target.c_str(),
                skyweave::fits_status_text(status).c_str());
    fits_clear_errmsg();
  }
  return status;
}

}  // namespace

void noisegauge_output(NoisegaugeRun& run) {
  if (run.status.status_code != 0) return;
  int status = 0;
  skyweave::FitsFile input;
  skyweave::open_fits_input(input.out(), run.names.input.c_str(), &status);
  if (status != 0) {
    run.status.status_code = kNoisegaugeWriteFits | status;
    return;
  }
  std::vector<OutputPlan> plans;
  if (!run.names.snr_output.empty()) {
    plans.push_back({run.names.snr_output.substr(1), run.image.values.data(),
                     "noisegauge_output_image",
                     "noisegauge_output: Creating output FITS image file\n"});
  }
  if (!run.names.noise_output.empty()) {
    plans.push_back({run.names.noise_output.substr(1), run.noise.values.data(),
                     "noisegauge_output_noise",
                     "noisegauge_output: Creating output FITS noise file\n"});
  }
  // Both names are checked before either output is written: a name that no
  // file can take would fail the second output's rename after the first
  // was already in place.
  for (const OutputPlan& plan : plans) {
    if (skyweave::target_name_fits(plan.target)) continue;
    std::printf("%s: Error creating %s: %s\n", plan.writer, plan.target.c_str(),
                std::strerror(ENAMETOOLONG));
    run.status.status_code = kNoisegaugeWriteFits | FILE_NOT_CREATED;
    return;
  }
  std::vector<skyweave::OutputFile> outs(plans.size());
  for (std::size_t k = 0; k < plans.size(); ++k) {
    if (run.status.verbose) std::fputs(plans[k].announce, stdout);
    status = write_output(input.get(), plans[k], outs[k], run);
    if (status != 0) {
      if (run.status.verbose) std::printf("%s: FITS file i/o error %d\n", plans[k].writer, status);
      run.status.status_code = kNoisegaugeWriteFits | status;
      return;
    }
  }
  for (skyweave::OutputFile& out : outs) {
    if (!out.commit()) {
      run.status.status_code = kNoisegaugeWriteFits | FILE_NOT_CREATED;
      return;
    }
  }
}
