// framecalc: one pixel-by-pixel operation applied to every frame of a list,
// with the matching frame of a second list, one fixed second image, a
// constant or alone, each result written under the matching name of an
// output list with the header of its input frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"

namespace pixcore {
class File;
class FitsInputImage;
class FitsOutputImage;
class ToolUsage;
}  // namespace pixcore

namespace framecalc {

namespace code {
// A count mismatch between lists ends the run with the bare message id.
inline constexpr int kCountMismatch = pixcore::msg::SIZE_MISMATCH;
inline constexpr int kMissing = pixcore::fn::OBJECT_PARSE | pixcore::msg::VALUE_MISSING;
inline constexpr int kSizeMismatch = pixcore::fn::MASK_OVERLAY | pixcore::msg::SIZE_MISMATCH;
inline constexpr int kUnknownWord = pixcore::fn::MASK_OVERLAY | pixcore::msg::UNKNOWN_DATA_TYPE;
inline constexpr int kRunInput = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImageList[];
extern char const* kSecondList[];
extern char const* kSecondImage[];
extern char const* kOutputList[];
extern char const* kOperation[];
extern char const* kConstant[];
extern char const* kLog[];
extern char const* kAncillary[];

// The command-line table: the usage text and the options framecalc knows.
const pixcore::ToolUsage& usage_table();

// The operation words. a: the frame's pixel, b: the second operand's, c:
// the constant.
enum class Word {
  kMul, kDiv, kAdd, kSub, kAddUnc,  // with a second operand
  kInv, kSquare, kSqrt, kNeg,       // the frame alone
  kCmul, kCdiv, kCadd, kCsub,       // with the constant
};
enum class Group { kTwoOperands, kOneOperand, kWithConstant };

struct WordName {
  Word word;
  const char* name;
};
// Every word with its name, in the order the words are tested.
const std::vector<WordName>& words();
// The word named exactly (case-sensitive) by `text`; false for none.
bool find_word(const char* text, Word* word);
Group group_of(Word word);

// The loops, one a word: out[i] for i < n from a[i] (and b[i], or c). Each
// result is the double-precision result of the float operands rounded
// once to float; neg flips the sign bit. False for a word of another group.
bool apply_two(Word word, const float* a, const float* b, float* out, size_t n);
bool apply_one(Word word, const float* a, float* out, size_t n);
bool apply_constant(Word word, const float* a, double c, float* out, size_t n);

using WordCell = pixcore::ListElement<pixcore::StringValue>;

// Fill the output's pixels (the first input's nx x ny) by the word: the
// number of pixels, 0 for a word of another group (or an unknown one).
int ProcessTwoImages(pixcore::FitsInputImage* a, pixcore::FitsInputImage* b,
                     pixcore::FitsOutputImage* out, WordCell& operation);
int ProcessOneImage(pixcore::FitsInputImage* a, pixcore::FitsOutputImage* out,
                    WordCell& operation);
int ProcessOneImageWithConst(pixcore::FitsInputImage* a, pixcore::FitsOutputImage* out,
                             WordCell& operation, double constant);

// The list forms: every line of the input list against the matching line
// of the second list, against the fixed second image, alone or with the
// constant.
void ProcessTwoLists(pixcore::File& inputs, pixcore::File& seconds, pixcore::File& outputs,
                     WordCell& operation);
void ProcessListandImage(pixcore::File& inputs, pixcore::FitsInputImage* second,
                         pixcore::File& outputs, WordCell& operation);
void ProcessOneList(pixcore::File& inputs, pixcore::File& outputs, WordCell& operation);
void ProcessOneListWithConst(pixcore::File& inputs, pixcore::File& outputs, WordCell& operation,
                             double constant);

int framecalc_main(int argc, char** argv);

}  // namespace framecalc
