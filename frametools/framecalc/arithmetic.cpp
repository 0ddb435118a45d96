// The thirteen operation words and their loops. Each word has a loop of its
// own, chosen once per frame, so no pixel pays for the choice.
//
// A result is the double-precision result of the float operands rounded
// once to float. For a product, quotient, sum, difference or square root
// of two floats that is exactly the float operation's result (a double
// carries more than twice a float's digits), so those loops stay in float
// and vectorise; add_unc (whose squares may overflow a float) and the
// constant words (whose constant keeps its double digits) run in double.
// The three loop sets are built twice, for the processors with 256-bit
// vectors and for the rest, and the loader picks one (the bits are the
// same: every result is one correctly rounded operation).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "frametools/framecalc/framecalc.h"

namespace framecalc {

namespace {

// out[i] = f(a[i], b[i]); the buffers do not overlap.
template <class F>
void each(const float* __restrict a, const float* __restrict b, float* __restrict out, size_t n,
          F f) {
  for (size_t i = 0; i < n; ++i) out[i] = f(a[i], b[i]);
}

template <class F>
void each(const float* __restrict a, float* __restrict out, size_t n, F f) {
  for (size_t i = 0; i < n; ++i) out[i] = f(a[i]);
}

// -a by its sign bit alone, for NaN and zero too.
float flip_sign(float a) {
  std::uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(&a, &bits, sizeof a);
  return a;
}

}  // namespace

#if defined(__x86_64__) && defined(__gnu_linux__)
#define FRAMECALC_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FRAMECALC_WIDE_VECTORS
#endif

const std::vector<WordName>& words() {
  static const std::vector<WordName> table = {
      {Word::kMul, "mul"},   {Word::kDiv, "div"},       {Word::kAdd, "add"},
      {Word::kSub, "sub"},   {Word::kAddUnc, "add_unc"}, {Word::kInv, "inv"},
      {Word::kSquare, "square"}, {Word::kSqrt, "sqrt"},  {Word::kNeg, "neg"},
      {Word::kCmul, "cmul"}, {Word::kCdiv, "cdiv"},     {Word::kCadd, "cadd"},
      {Word::kCsub, "csub"},
  };
  return table;
}

bool find_word(const char* text, Word* word) {
  for (const WordName& w : words()) {
    if (std::strcmp(text, w.name) == 0) {
      *word = w.word;
      return true;
    }
  }
  return false;
}

Group group_of(Word word) {
  switch (word) {
    case Word::kMul:
    case Word::kDiv:
    case Word::kAdd:
    case Word::kSub:
    case Word::kAddUnc:
      return Group::kTwoOperands;
    case Word::kInv:
    case Word::kSquare:
    case Word::kSqrt:
    case Word::kNeg:
      return Group::kOneOperand;
    default:
      return Group::kWithConstant;
  }
}

FRAMECALC_WIDE_VECTORS
bool apply_two(Word word, const float* a, const float* b, float* out, size_t n) {
  switch (word) {
    case Word::kMul:
      each(a, b, out, n, [](float x, float y) { return x * y; });
      return true;
    case Word::kDiv:
      each(a, b, out, n, [](float x, float y) { return x / y; });
      return true;
    case Word::kAdd:
      each(a, b, out, n, [](float x, float y) { return x + y; });
      return true;
    case Word::kSub:
      each(a, b, out, n, [](float x, float y) { return x - y; });
      return true;
    case Word::kAddUnc:
      each(a, b, out, n, [](float x, float y) {
        const double dx = x, dy = y;
        return static_cast<float>(std::sqrt(dx * dx + dy * dy));
      });
      return true;
    default:
      return false;
  }
}

FRAMECALC_WIDE_VECTORS
bool apply_one(Word word, const float* a, float* out, size_t n) {
  switch (word) {
    case Word::kInv:
      each(a, out, n, [](float x) { return 1.0f / x; });
      return true;
    case Word::kSquare:
      each(a, out, n, [](float x) { return x * x; });
      return true;
    case Word::kSqrt:
      each(a, out, n, [](float x) { return std::sqrt(x); });
      return true;
    case Word::kNeg:
      each(a, out, n, flip_sign);
      return true;
    default:
      return false;
  }
}

FRAMECALC_WIDE_VECTORS
bool apply_constant(Word word, const float* a, double c, float* out, size_t n) {
  switch (word) {
    case Word::kCmul:
      each(a, out, n, [c](float x) { return static_cast<float>(c * x); });
      return true;
    case Word::kCdiv:
      each(a, out, n, [c](float x) { return static_cast<float>(x / c); });
      return true;
    case Word::kCadd:
      each(a, out, n, [c](float x) { return static_cast<float>(c + x); });
      return true;
    case Word::kCsub:
      each(a, out, n, [c](float x) { return static_cast<float>(x - c); });
      return true;
    default:
      return false;
  }
}

}  // namespace framecalc
