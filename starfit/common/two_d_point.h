// A position in a plane: the GRF position of a source, or its position in
// one frame.
#pragma once

namespace starfit {

struct TwoDPoint {
  double x;
  double y;

  TwoDPoint() = default;
  TwoDPoint(double x0, double y0) : x(x0), y(y0) {}
  // Both coordinates set to one number.
  TwoDPoint& operator=(double v) {
    x = v;
    y = v;
    return *this;
  }
  TwoDPoint& operator/=(double d) {
    x /= d;
    y /= d;
    return *this;
  }
  TwoDPoint operator/(double d) const { return {x / d, y / d}; }
  TwoDPoint operator*(double f) const { return {x * f, y * f}; }
  TwoDPoint operator+(const TwoDPoint& p) const { return {x + p.x, y + p.y}; }
  TwoDPoint operator-(const TwoDPoint& p) const { return {x - p.x, y - p.y}; }
  TwoDPoint& operator+=(const TwoDPoint& p) {
    x += p.x;
    y += p.y;
    return *this;
  }
};

}  // namespace starfit
