// The four list forms over one per-frame loop: the lists' names read and
// checked first (counts, then no output over any operand), then each frame
// read, combined and written under its output name before the next.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frametools/framecalc/framecalc.h"
#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "support/output/output_file.h"

namespace framecalc {

namespace {

using pixcore::object;

// Fills the output's pixels from the frame and its second operand (null
// for the forms without one).
using Fill = std::function<void(pixcore::FitsInputImage&, pixcore::FitsInputImage*,
                                pixcore::FitsOutputImage&)>;

// The names of one run; `seconds` is empty without a second list.
struct Names {
  std::vector<std::string> inputs, seconds, outputs;
};

int count_lines(pixcore::File& list) {
  int n = 0;
  list.CountLines(&n);
  return n;
}

// Every line of the list under the list rule (a line too long ends the run).
std::vector<std::string> read_names(pixcore::File& list, int n) {
  std::vector<std::string> names;
  char line[pixcore::File::kMaxLineLength + 1];
  for (int k = 1; k <= n; ++k) {
    if (!list.ReadListLine(line, k)) break;
    names.emplace_back(line);
  }
  return names;
}

void require_same_count(int inputs, int other, const char* message) {
  if (inputs != other) object::Stat.PrintErrorMessage(1, message, code::kCountMismatch);
}

// An output that is one of the operands would replace a frame still to be
// read (or the fixed second image): refused before the first frame.
void refuse_outputs_over_inputs(const Names& names, const pixcore::FitsInputImage* fixed) {
  std::vector<std::string> operands = names.inputs;
  operands.insert(operands.end(), names.seconds.begin(), names.seconds.end());
  if (fixed != nullptr && fixed->filename->have_value) operands.emplace_back(fixed->filename->value);
  for (const std::string& out : names.outputs) {
    for (const std::string& in : operands) {
      if (!skyweave::same_file(out, in)) continue;
      object run;
      object::Stat.PrintErrorMessage(&run, "output would replace its input", out.c_str(),
                                     code::kRunInput);
      return;
    }
  }
}

// The counts and names of the lists; `seconds` null without a second list.
Names read_lists(pixcore::File& inputs, pixcore::File* seconds, pixcore::File& outputs) {
  const int n = count_lines(inputs);
  int n_seconds = 0;
  if (seconds != nullptr) {
    n_seconds = count_lines(*seconds);
    require_same_count(
        n, n_seconds,
        "Number of input images doesnot match the number of second list of images");
  }
  const int n_outputs = count_lines(outputs);
  require_same_count(n, n_outputs,
                     "Number of input images doesnot match the number of output images");
  Names names;
  names.inputs = read_names(inputs, n);
  if (seconds != nullptr) names.seconds = read_names(*seconds, n_seconds);
  names.outputs = read_names(outputs, n_outputs);
  return names;
}

// A second operand of another size than the frame ends the run.
bool same_size(pixcore::FitsInputImage& frame, pixcore::FitsInputImage& second,
               const std::string& shown_name) {
  if (second.nx == frame.nx && second.ny == frame.ny) return true;
  std::printf("Image %s has wrong dimensions: %d %d\n", shown_name.c_str(), second.nx, second.ny);
  object::Stat.PrintErrorMessage(&frame, "input images are of different sizes",
                                 code::kSizeMismatch);
  return false;
}

// Frame k: read, checked against its second operand (line k of the second
// list, else the fixed image when `with_second`), filled and written whole
// with the frame's header.
void process_frame(const Names& names, size_t k, pixcore::FitsInputImage* fixed, bool with_second,
                   const Fill& fill) {
  pixcore::FitsInputImage frame(names.inputs[k].c_str(), pixcore::kPixelFloat, pixcore::kRequired);
  frame.ReadImage();
  std::unique_ptr<pixcore::FitsInputImage> listed;
  pixcore::FitsInputImage* second = with_second ? fixed : nullptr;
  if (!names.seconds.empty()) {
    listed = std::make_unique<pixcore::FitsInputImage>(names.seconds[k].c_str(),
                                                       pixcore::kPixelFloat, pixcore::kRequired);
    listed->ReadImage();
    second = listed.get();
  }
  if (second != nullptr &&
      !same_size(frame, *second, listed ? names.seconds[k] : names.inputs[k])) {
    return;
  }
  pixcore::FitsOutputImage out(names.outputs[k].c_str(), pixcore::kPixelFloat, pixcore::kRequired);
  out.Allocate(frame.nx, frame.ny);
  fill(frame, second, out);
  if (out.Open("w") != 0) return;
  out.CopyHeader(frame);
  out.WriteAll();
  out.Close();
}

void process_all(const Names& names, pixcore::FitsInputImage* fixed, bool with_second,
                 const Fill& fill) {
  refuse_outputs_over_inputs(names, fixed);
  for (size_t k = 0; k < names.inputs.size() && object::Stat.code == 0; ++k) {
    process_frame(names, k, fixed, with_second, fill);
  }
}

}  // namespace

void ProcessTwoLists(pixcore::File& inputs, pixcore::File& seconds, pixcore::File& outputs,
                     WordCell& operation) {
  const Names names = read_lists(inputs, &seconds, outputs);
  process_all(names, nullptr, true,
              [&](pixcore::FitsInputImage& a, pixcore::FitsInputImage* b,
                  pixcore::FitsOutputImage& out) { ProcessTwoImages(&a, b, &out, operation); });
}

void ProcessListandImage(pixcore::File& inputs, pixcore::FitsInputImage* second,
                         pixcore::File& outputs, WordCell& operation) {
  // Once named, the second image is essential: a failure to read it ends
  // the run. Unnamed, it stays of size 0 x 0 and the first frame stops on it.
  second->Parse();
  if (second->filename->have_value) {
    second->MakeEssential();
    second->ReadImage();
  }
  const Names names = read_lists(inputs, nullptr, outputs);
  process_all(names, second, true,
              [&](pixcore::FitsInputImage& a, pixcore::FitsInputImage* b,
                  pixcore::FitsOutputImage& out) { ProcessTwoImages(&a, b, &out, operation); });
}

void ProcessOneList(pixcore::File& inputs, pixcore::File& outputs, WordCell& operation) {
  const Names names = read_lists(inputs, nullptr, outputs);
  process_all(names, nullptr, false,
              [&](pixcore::FitsInputImage& a, pixcore::FitsInputImage*,
                  pixcore::FitsOutputImage& out) { ProcessOneImage(&a, &out, operation); });
}

void ProcessOneListWithConst(pixcore::File& inputs, pixcore::File& outputs, WordCell& operation,
                             double constant) {
  const Names names = read_lists(inputs, nullptr, outputs);
  process_all(names, nullptr, false,
              [&](pixcore::FitsInputImage& a, pixcore::FitsInputImage*,
                  pixcore::FitsOutputImage& out) {
                ProcessOneImageWithConst(&a, &out, operation, constant);
              });
}

}  // namespace framecalc
