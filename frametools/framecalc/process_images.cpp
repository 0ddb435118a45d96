// One output's pixels from its operands, by the word's group.
#include "frametools/framecalc/framecalc.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"

namespace framecalc {

namespace {

// The word of the cell when it belongs to `group`.
bool word_of_group(WordCell& operation, Group group, Word* word) {
  // The order matters: group_of may read *word only after find_word has set it.
  return find_word(operation.value, word) && group_of(*word) == group;
}

// Both factors are widened before the product, so it is not formed in int; 37 x 23 gives 851.
size_t pixels_of(const pixcore::FitsInputImage* a) {
  return static_cast<size_t>(a->nx) * static_cast<size_t>(a->ny);
}

}  // namespace

// The pixel count comes from a alone, so b and out must hold at least as many. process_frame
// ensures this by comparing the sizes and allocating the output from the frame before it calls
// here.
int ProcessTwoImages(pixcore::FitsInputImage* a, pixcore::FitsInputImage* b,
                     pixcore::FitsOutputImage* out, WordCell& operation) {
  Word word;
  if (!word_of_group(operation, Group::kTwoOperands, &word)) return 0;
  apply_two(word, a->fdata, b->fdata, out->fdata, pixels_of(a));
  return static_cast<int>(pixels_of(a));
}

int ProcessOneImage(pixcore::FitsInputImage* a, pixcore::FitsOutputImage* out,
                    WordCell& operation) {
  Word word;
  if (!word_of_group(operation, Group::kOneOperand, &word)) return 0;
  apply_one(word, a->fdata, out->fdata, pixels_of(a));
  return static_cast<int>(pixels_of(a));
}

// The constant stays a double up to the loop, so 1/3 is not rounded to float before it is used.
int ProcessOneImageWithConst(pixcore::FitsInputImage* a, pixcore::FitsOutputImage* out,
                             WordCell& operation, double constant) {
  Word word;
  if (!word_of_group(operation, Group::kWithConstant, &word)) return 0;
  apply_constant(word, a->fdata, constant, out->fdata, pixels_of(a));
  return static_cast<int>(pixels_of(a));
}

}  // namespace framecalc
