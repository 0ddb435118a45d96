// starpaint's output images: names, pixels and headers.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "pixcore/utilities.h"
#include "pointsource/starpaint/starpaint.h"

namespace starpaint {

namespace {

std::string root_name(const char* name) {
  char root[pixcore::kStringCellSize];
  pixcore::getRootFilename(root, name);
  return root;
}

// The kind decides the pixel formula and also which image, input or uncertainty, lends its pixels
// and header to the output.
enum class Kind { kPointless, kRatio, kModel, kAdded, kSigma };

// The output's pixels from the input, the model and the uncertainty.
void fill_pixels(Kind kind, pixcore::FitsOutputImage& out, pixcore::FitsInputImage& input,
                 pixcore::FitsInputImage* uncertainty, const std::vector<float>& model,
                 const Process& process) {
  // Widening before the multiplication keeps the pixel count of a large image from overflowing
  // int.
  const size_t n = static_cast<size_t>(input.nx) * static_cast<size_t>(input.ny);
  // The model image is the model array itself, so nothing is copied from the input. The array must
  // hold nx * ny values.
  if (kind == Kind::kModel) {
    out.Allocate(input.nx, input.ny);
    out.CopyData(const_cast<float*>(model.data()), static_cast<int>(n));
    return;
  }
  // The copy gives the output its size and starting pixels. For sigma these matter: where the
  // model is not positive, the uncertainty's own value stays.
  pixcore::FitsInputImage* source = kind == Kind::kSigma ? uncertainty : &input;
  out.CopyImage(*source);
  float* v = out.fdata;
  const float* in = input.fdata;
  const double gain = process.gain.value;
  // This is the square of read noise over gain. With gain 2 and read noise 6 it is 9; a pixel
  // whose input plus model is 14 then gets sqrt(14 / 2 + 9) = 4.
  const double read_term = process.read_noise.value / gain / gain * process.read_noise.value;
  for (size_t k = 0; k < n; ++k) {
    switch (kind) {
      case Kind::kPointless: v[k] = in[k] - model[k]; break;
      // Ratio and sigma both dereference the uncertainty image, so it must not be null when either
      // is asked for.
      case Kind::kRatio: v[k] = static_cast<float>((in[k] - model[k]) / uncertainty->fdata[k]); break;
      case Kind::kAdded: v[k] = in[k] + model[k]; break;
      case Kind::kSigma:
        if (model[k] > 0.0f) v[k] = static_cast<float>(std::sqrt((in[k] + model[k]) / gain + read_term));
        break;
      case Kind::kModel: break;
    }
  }
}

void write_one(Kind kind, const char* prefix, pixcore::FitsInputImage& input,
               pixcore::FitsInputImage* uncertainty, const std::vector<float>& model,
               const Process& process, int added) {
  const std::string name = OutputName(prefix, input.filename->value);
  pixcore::FitsOutputImage out(name.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
  fill_pixels(kind, out, input, uncertainty, model, process);
  if (out.Open("w") != 0) return;
  // The header comes from the same image as the starting pixels, so the two describe the same
  // frame.
  pixcore::FitsInputImage* header = kind == Kind::kSigma ? uncertainty : &input;
  out.CopyHeader(*header);
  // A difference divided by its uncertainty no longer has the input's unit. BUNIT is replaced
  // after CopyHeader, which brought the old one in.
  if (kind == Kind::kRatio) {
    char empty[] = "";
    out.UpdateKey("BUNIT", "Difference/Uncertainty", empty, pixcore::kTypeString);
  }
  out.WriteKey("NPSADDED", "Number of Point Source added/subtracted", &added, TINT);
  out.WriteAll();
  out.Close();
}

}  // namespace

// Prefix and root name are joined without a separator, unlike in TemplateOutputName.
std::string OutputName(const char* prefix, const char* input_name) {
  return std::string(prefix) + root_name(input_name);
}

std::string TemplateOutputName(const char* prefix, int row, const char* template_name) {
  char digits[32];
  // Rows are padded to four digits so names sort in row order: 7 becomes "0007". From 10000 on the
  // number simply grows longer.
  std::snprintf(digits, sizeof digits, "%04d", row);
  return std::string(prefix) + "_" + digits + "_" + root_name(template_name);
}

// Each output whose flag is set is written from the same model, so one call can produce up to five
// files.
void WriteOutputImage(pixcore::FitsInputImage& input, pixcore::FitsInputImage* uncertainty,
                      const std::vector<float>& model, const Process& process, int added) {
  const struct {
    Kind kind;
    int flag;
    const pixcore::StringCell* prefix;
  } outputs[] = {{Kind::kPointless, process.pointless, &process.pointless_prefix},
                 {Kind::kRatio, process.ratio, &process.ratio_prefix},
                 {Kind::kModel, process.model, &process.model_prefix},
                 {Kind::kAdded, process.added, &process.added_prefix},
                 {Kind::kSigma, process.sigma, &process.sigma_prefix}};
  for (const auto& o : outputs) {
    if (o.flag) write_one(o.kind, o.prefix->value, input, uncertainty, model, process, added);
  }
}

// The template form writes one model image per table row, whatever the output flags say. The
// template supplies size and header, and the model must have exactly its nx * ny pixels.
void WriteOutputImage(pixcore::FitsInputImage& input, const std::vector<float>& model,
                      const Process& process, int row) {
  const std::string name = TemplateOutputName(process.model_prefix.value, row, input.filename->value);
  pixcore::FitsOutputImage out(name.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
  out.Allocate(input.nx, input.ny);
  out.CopyData(const_cast<float*>(model.data()), static_cast<int>(model.size()));
  if (out.Open("w") != 0) return;
  out.CopyHeader(input);
  out.WriteAll();
  out.Close();
}

}  // namespace starpaint
