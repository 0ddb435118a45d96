// The painting loops: every source into every image of the list, or each
// row alone onto the template, and the reading of one source row.
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/common/point_table.h"
#include "pointsource/starpaint/starpaint.h"
#include "support/output/output_file.h"

namespace starpaint {

namespace {

using pixcore::object;

// Paints table sources into model images and passes these on to be written. Both ComputeResults
// overloads set up a Painter, load an image's header into its transform, and take each source
// through Initialize, AcceptImage, ComputeImage and AddToImage. The list overload sums all
// accepted rows into one model per image and applies the pointing and Poisson steps; the template
// overload starts a new model for each row and leaves those steps out.
std::string list_line(pixcore::File& list, int k) {
  char line[pixcore::File::kMaxLineLength + 1] = "";
  list.ReadListLine(line, k);
  return line;
}

// The PRF table, the point source and the transform of one run.
struct Painter {
  PRF_ARRAY prf;
  PointSource source;
  TwoPlane_Transformation transform{kRefined, kRaDec};
};

void set_up(Painter& p, const Process& process) {
  p.prf.Parse();
  Read_PRF(p.prf);
  // PointSource is given the address of a member, here and in finish_set_up, so the Painter has to
  // stay in place while its sources are painted.
  PointSource::SetPRF_Array(&p.prf);
  p.source.Parse();
  p.source.CheckNoise(process);
}

// Kept apart from set_up because the list run calls FindConversionFactor between the two, after
// the parameters are parsed and before Allocate.
void finish_set_up(Painter& p) {
  p.source.Allocate();
  p.transform.InitializeGRF(kGrf);
  PointSource::Set_TwoPlane_Transformation(&p.transform);
}

std::vector<float> new_model(const pixcore::FitsImage& image, Process& process) {
  std::vector<float> model;
  try {
    // The casts come before the product: 50000 x 50000 pixels is 2.5e9, more than a 32-bit int
    // holds.
    model.assign(static_cast<size_t>(image.nx) * static_cast<size_t>(image.ny), 0.0f);
  } catch (const std::bad_alloc&) {
    object::Stat.PrintErrorMessage(&process, "failed to allocate memory for new image",
                                   code::kImageMemory);
  }
  return model;
}

void report_skipped(int row) {
  if (object::Stat.verbose)
    std::printf("row %d skipped: negative or not finite flux or position\n", row + 1);
}

// Names of every output of every image, refused when one is an input.
void refuse_outputs_over_inputs(const std::vector<std::string>& inputs, const Process& process) {
  const pixcore::StringCell* cells[] = {&process.pointless_prefix, &process.ratio_prefix,
                                        &process.model_prefix, &process.added_prefix,
                                        &process.sigma_prefix};
  // Compares each output name with all inputs, not just with the image it comes from, since a
  // prefix can turn one image's name into that of another in the list. It has to run before the
  // painting loop writes its first output.
  for (const std::string& image : inputs) {
    for (const pixcore::StringCell* cell : cells) {
      if (!cell->have_value) continue;
      const std::string out = OutputName(cell->value, image.c_str());
      for (const std::string& in : inputs) {
        if (!skyweave::same_file(out, in)) continue;
        object::Stat.PrintErrorMessage(const_cast<Process*>(&process),
                                       "output would replace its input", out.c_str(),
                                       code::kRunInput);
        return;
      }
    }
  }
}

int paint_image(pixcore::TableInputList& table, const SourceColumns& columns, Painter& p,
                pixcore::FitsInputImage& image, std::vector<float>& model, const Process& process) {
  const int rows = table.getNumberRows();
  int count = 0;
  for (int r = 0; r < rows; ++r) {
    const SourceRow row = ReadRow(table, columns, r);
    if (!row.Paintable()) {
      report_skipped(r);
      continue;
    }
    p.source.Initialize(row.x, row.y, row.flux, row.background);
    // A source that the image does not accept is left out of the count, so the printed number
    // covers the sources that reached the model.
    if (!p.source.AcceptImage(image)) continue;
    p.source.Add_Pointing_Unc(process);
    p.source.ComputeImage();
    // Comes after ComputeImage and before AddToImage, while the source is still separate from the
    // others summed in model.
    p.source.Add_Poisson_Noise(process);
    p.source.AddToImage(image.nx, image.ny, model.data());
    ++count;
  }
  return count;
}

}  // namespace

void ComputeResults(pixcore::TableInputList& table, const SourceColumns& columns,
                    pixcore::File& image_list, pixcore::File& uncertainty_list,
                    bool have_uncertainty, Process& process) {
  Painter p;
  set_up(p, process);
  p.source.FindConversionFactor(image_list);
  finish_set_up(p);
  const int n = image_list.NumberLines();
  if (process.ratio && uncertainty_list.NumberLines() != n) {
    object::Stat.PrintErrorMessage(&process,
                                   "number of images should match the number of uncertainty images",
                                   code::kListLengths);
    return;
  }
  std::vector<std::string> inputs;
  // List lines count from 1 and the vector from 0, so image k is inputs[k - 1] below. The
  // uncertainty names go in behind the images and do not shift them.
  for (int k = 1; k <= n; ++k) inputs.push_back(list_line(image_list, k));
  if (have_uncertainty) {
    for (int k = 1; k <= uncertainty_list.NumberLines(); ++k)
      inputs.push_back(list_line(uncertainty_list, k));
  }
  refuse_outputs_over_inputs(inputs, process);
  for (int k = 1; k <= n; ++k) {
    const std::string name = inputs[static_cast<size_t>(k - 1)];
    pixcore::FitsInputImage image(name.c_str(), pixcore::kPixelFloat, pixcore::kRequired);
    image.Open("r");
    image.ReadImage();
    // Has to precede paint_image: the sources reach this image's header through the transform set
    // in finish_set_up.
    p.transform.GetFitsHeader(name.c_str());
    std::vector<float> model = new_model(image, process);
    std::unique_ptr<pixcore::FitsInputImage> uncertainty;
    if (process.ratio || process.sigma) {
      const std::string u = list_line(uncertainty_list, k);
      uncertainty = std::make_unique<pixcore::FitsInputImage>(u.c_str(), pixcore::kPixelFloat,
                                                              pixcore::kRequired);
      uncertainty->Open("r");
      uncertainty->ReadImage();
      if (uncertainty->nx != image.nx || uncertainty->ny != image.ny) {
        object::Stat.PrintErrorMessage(
            &process, "image size should match the uncertainty image size", code::kListLengths);
        return;
      }
    }
    process.GenerateRandom();
    const int count = paint_image(table, columns, p, image, model, process);
    std::printf("Added %d point sources to image #%d\n", count, k);
    // The uncertainty pointer is null unless ratio or sigma is set.
    WriteOutputImage(image, uncertainty.get(), model, process, count);
  }
}

void ComputeResults(pixcore::TableInputList& table, const SourceColumns& columns,
                    pixcore::FitsInputImage& template_image, Process& process) {
  Painter p;
  set_up(p, process);
  finish_set_up(p);
  const char* name = template_image.filename->value;
  const int rows = table.getNumberRows();
  for (int r = 0; r < rows; ++r) {
    p.transform.GetFitsHeader(name);
    std::vector<float> model = new_model(template_image, process);
    const SourceRow row = ReadRow(table, columns, r);
    if (!row.Paintable()) {
      report_skipped(r);
      // A skipped row writes no output, so the indexes passed to WriteOutputImage can have gaps. A
      // row that AcceptImage turns down still gets its output, from a model of zeros.
      continue;
    }
    p.source.Initialize(row.x, row.y, row.flux, row.background);
    if (p.source.AcceptImage(template_image)) {
      p.source.ComputeImage();
      p.source.AddToImage(template_image.nx, template_image.ny, model.data());
    }
    WriteOutputImage(template_image, model, process, r);
  }
}

bool SourceRow::Paintable() const {
  // A flux of zero passes; NaN and infinity fail. The background is not tested.
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(flux) && flux >= 0.0;
}

SourceRow ReadRow(pixcore::TableInputList& table, const SourceColumns& columns, int row) {
  SourceRow r;
  r.x = pointsource::point_table_value(table, columns.x, row);
  r.y = pointsource::point_table_value(table, columns.y, row);
  r.flux = table.fget(columns.flux, row);
  // A negative column number means that the table has no background column; the row then keeps
  // SourceRow's initial value.
  if (columns.background >= 0) r.background = table.fget(columns.background, row);
  return r;
}

}  // namespace starpaint
