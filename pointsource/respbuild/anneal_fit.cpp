// The star fit's optimiser: simulated annealing of a circular Gaussian's
// position, variance and flux on a small box, and its cost.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

namespace {

constexpr int kParameters = 4;  // x, y, s2, flux
constexpr float kLower[kParameters] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kUpper[kParameters] = {300.0f, 300.0f, 10000000.0f, 1e10f};
constexpr float kRelativeStep = 0.03f;
constexpr int kTemperatureSteps = 8;
constexpr int kTries = 3;
constexpr double kCooling = 0.8;
constexpr int kMaxCycles = 100;
constexpr int kMaxStalls = 10;

// The annealing state of one fit.
struct Annealer {
  const float* box;
  int w, h;
  float p[kParameters];
  float best_p[kParameters];
  float current, best;
  long evaluations = 0;

  float cost() {
    ++evaluations;
    return func(box, w, h, p[0], p[1], p[2], p[3]);
  }

  // One try of parameter i; `mark` says its last move lowered the cost.
  void Try(int i, float step, float* move, int* mark, double temperature) {
    const float old = p[i];
    if (!*mark) *move = static_cast<float>((2.0 * drand48() - 1.0) * step);
    p[i] += *move;
    if (p[i] > kUpper[i] || p[i] < kLower[i]) {
      // Mirrored about the old value; the result is not tested again.
      *move = -*move;
      p[i] += 2.0f * *move;
    }
    const float trial = cost();
    if (trial < current) {
      current = trial;
      *mark = 1;
      // The whole vector: the best cost is the cost of the best parameters.
      if (trial < best) {
        best = trial;
        for (int k = 0; k < kParameters; ++k) best_p[k] = p[k];
      }
      return;
    }
    // A NaN cost gives a NaN chance, which never wins the draw.
    const double chance = std::exp((current - trial) / temperature);
    *mark = 0;
    if (chance > drand48()) {
      current = trial;
    } else {
      p[i] = old;
    }
  }

  void Cycle() {
    int marks[kParameters] = {0, 0, 0, 0};
    float moves[kParameters] = {0.0f, 0.0f, 0.0f, 0.0f};
    float steps[kParameters];
    for (int i = 0; i < kParameters; ++i) steps[i] = kRelativeStep * p[i];
    double temperature = 1.0;
    for (int t = 0; t < kTemperatureSteps; ++t) {
      for (int i = 0; i < kParameters; ++i) {
        for (int k = 0; k < kTries; ++k) Try(i, steps[i], &moves[i], &marks[i], temperature);
      }
      temperature *= kCooling;
      for (float& step : steps) step = static_cast<float>(step * kCooling);
    }
  }
};

}  // namespace

float func(const float* box, int w, int h, float x, float y, float s2, float flux) {
  const float norm = s2 * 6.283185307194f;
  float residual = 0.0f, power = 0.0f;
  for (int j = 0; j < h; ++j) {
    const float dy = y - static_cast<float>(j) - 0.5f;
    for (int k = 0; k < w; ++k) {
      const float dx = x - static_cast<float>(k) - 0.5f;
      const float r2 = dx * dx + dy * dy;
      const float g = flux * static_cast<float>(std::exp(-0.5 * r2 / s2)) / norm;
      const float d = g - box[j * w + k];
      residual += d * d;
      power += g * g;
    }
  }
  return residual / power;
}

void AnnealFit(const float* box, int w, int h, float* x, float* y, float* s2, float* flux,
               int fit_seed, float* chi2, long* evaluations) {
  srand48(fit_seed >= 1 ? fit_seed : static_cast<long>(std::clock()));
  Annealer a{box, w, h, {*x, *y, *s2, *flux}, {*x, *y, *s2, *flux}, 0.0f, 0.0f};
  a.current = a.best = a.cost();
  std::printf("initial chi2 = %f \n", a.current);
  float last_cycle = a.best;
  int stalls = 0;  // never reset: the fit ends at the 11th cycle that gains nothing
  for (int cycle = 0; cycle < kMaxCycles; ++cycle) {
    a.Cycle();
    if (a.best == last_cycle) {
      if (++stalls > kMaxStalls) break;
    } else {
      last_cycle = a.best;
    }
  }
  std::printf("final chi2 = %f \n", a.best);
  *x = a.best_p[0];
  *y = a.best_p[1];
  *s2 = a.best_p[2];
  *flux = a.best_p[3];
  *chi2 = a.best;
  if (evaluations != nullptr) *evaluations = a.evaluations;
}

}  // namespace respbuild
