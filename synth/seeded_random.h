// A small seeded random source for fixtures. The sequence depends only on
// the seed (64-bit Mersenne Twister, whose output the C++ standard fixes, and
// our own uniform and Gaussian transforms), so a fixture is the same on every
// machine and standard library.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace skyweave::synth {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : gen_(seed) {}

  // Uniform in [0, 1) with 53 random bits.
  double uniform() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

  // Uniform in [lo, hi).
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

  // Standard normal deviate (Box-Muller; the second deviate of each pair is kept).
  double gaussian() {
    if (have_spare_) {
      have_spare_ = false;
      return spare_;
    }
    double u1 = 1.0 - uniform();  // in (0, 1], so the logarithm is finite
    double u2 = uniform();
    double r = std::sqrt(-2.0 * std::log(u1));
    double t = 6.283185307179586 * u2;
    spare_ = r * std::sin(t);
    have_spare_ = true;
    return r * std::cos(t);
  }

 private:
  std::mt19937_64 gen_;
  bool have_spare_ = false;
  double spare_ = 0.0;
};

}  // namespace skyweave::synth
