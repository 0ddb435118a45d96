// The loop over the masks: each mask read, its output built (zeroed or a
// copy), every point marked through the transformer, the output written.
#include <cstdio>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "pixcore/utilities.h"
#include "pointsource/common/coordinate_transformer.h"
#include "pointsource/starblank/starblank.h"
#include "support/output/output_file.h"

namespace starblank {

namespace {

using pixcore::object;

// Line k (from 1) of an open list.
std::string list_line(pixcore::File& list, int k) {
  char line[pixcore::File::kMaxLineLength + 1] = "";
  list.ReadListLine(line, k);
  return line;
}

// The input and output names of every mask.
struct MaskNames {
  std::vector<std::string> inputs, outputs;
};

MaskNames mask_names(pixcore::File& input_list, pixcore::File* output_list, int n,
                     const Process& process) {
  MaskNames names;
  for (int i = 0; i < n; ++i) {
    names.inputs.push_back(list_line(input_list, i + 1));
    names.outputs.push_back(output_list
                                ? list_line(*output_list, i + 1)
                                : ConstructOutputFilename(names.inputs[i].c_str(), process));
  }
  return names;
}

// An output that is one of the masks (in copy mode without prefix or list,
// the base name of a mask of the working directory; or an output list that
// names an input) would be created over a file still to be read: refused
// before any output is opened, as is one output name given twice.
void refuse_outputs_over_inputs(const MaskNames& names, Process& process) {
  for (const std::string& out : names.outputs) {
    for (const std::string& in : names.inputs) {
      if (skyweave::same_file(out, in)) {
        object::Stat.PrintErrorMessage(&process, "output would replace its input", out.c_str(),
                                       code::kRunInput);
        return;
      }
    }
  }
  // An output list naming one file twice would keep only the later mask.
  std::string repeated;
  if (!skyweave::distinct_output_names(names.outputs, &repeated)) {
    object::Stat.PrintErrorMessage(&process, repeated.c_str(), code::kRunInput);
  }
}

// The output's pixel type: the input's in copy mode, else byte for bits 0
// to 7 and 16-bit for 8 to 15.
int output_type(const pixcore::FitsInputImage& input, const Process& process) {
  if (process.CopyData()) return input.data_type;
  const unsigned value = static_cast<unsigned short>(process.MaskValue());
  return value <= 0x80 ? pixcore::kPixelByte : pixcore::kPixelShort;
}

// Copy mode keeps the input's pixels, which must be bytes or 16-bit
// integers, and a byte mask cannot hold bits 8 to 15.
void check_copy(pixcore::FitsInputImage& input, const char* name, Process& process) {
  if (!process.CopyData()) return;
  if (input.data_type != pixcore::kPixelByte && input.data_type != pixcore::kPixelShort) {
    object::Stat.PrintErrorMessage(&process, "The data to be copied should byte or short",
                                   code::kCopyType);
    return;
  }
  if (input.data_type == pixcore::kPixelByte &&
      static_cast<unsigned short>(process.MaskValue()) > 0x80) {
    object::Stat.PrintErrorMessage(&process, "Mask_Bit does not fit into the byte mask", name,
                                   code::kCopyType);
  }
}

void mask_one(const std::string& in_name, const std::string& out_name,
              const std::vector<Point>& points, pointsource::CoordinateTransformer& transformer,
              Process& process) {
  pixcore::FitsInputImage input(in_name.c_str(), 0, pixcore::kRequired);
  input.ReadImage();
  transformer.GetFitsHeader(in_name.c_str());
  check_copy(input, in_name.c_str(), process);
  pixcore::FitsOutputImage output(out_name.c_str(), output_type(input, process),
                                  pixcore::kRequired);
  if (process.CopyData()) {
    output.CopyImage(input);
  } else {
    output.Allocate(input.nx, input.ny);
  }
  int count = 0;
  for (const Point& p : points) {
    double x = 0.0, y = 0.0;
    if (transformer.Transform(p.x, p.y, &x, &y) == pointsource::kPointUnmappable) continue;
    MaskPoint(output, process, x, y, &count);
  }
  WriteOutputImage(input, output, count);
  input.Close();
}

}  // namespace

std::string ConstructOutputFilename(const char* input_name, const Process& process) {
  char root[pixcore::kStringCellSize];
  pixcore::getRootFilename(root, input_name);
  return std::string(process.HasPrefix() ? process.prefix.value : "") + root;
}

void WriteOutputImage(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output, int count) {
  if (output.Open("w") != 0) return;
  output.CopyHeader(input);
  output.WriteKey("NPSMASKD", "Number of Point Sources Masked", &count, TINT);
  output.WriteAll();
  output.Close();
}

void ComputeResults(pixcore::File& input_list, pixcore::File* output_list,
                    const std::vector<Point>& points, Process& process) {
  const int n = input_list.NumberLines();
  if (output_list != nullptr && output_list->NumberLines() != n) {
    object::Stat.PrintErrorMessage(
        output_list, "The list of input and output image should have the same number of files",
        code::kListLengths);
    return;
  }
  pointsource::CoordinateTransformer transformer(kRefined, kTransformation);
  transformer.InitializeGRF(kGrf);
  const MaskNames names = mask_names(input_list, output_list, n, process);
  refuse_outputs_over_inputs(names, process);
  for (int i = 0; i < n; ++i)
    mask_one(names.inputs[i], names.outputs[i], points, transformer, process);
}

}  // namespace starblank
