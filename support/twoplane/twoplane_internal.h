// Helpers shared by the two-plane set-up and transform sources.
#pragma once

#include "support/twoplane/twoplane.h"

namespace twoplane_detail {

// Degrees to radians (and back by dividing by it).
constexpr double kDegToRad = 0.0174532925199433;
constexpr double kPi = 3.141592653589793;

// Is projection code `p` exactly `code` (at most three characters)?
inline bool proj_is(const char p[4], const char* code) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] != code[i]) return false;
    if (code[i] == '\0') return true;
  }
  return true;
}

// Copies a WCS projection type into a record's code: at most three
// characters, the rest zero. (The route is decided on the full type, so a
// longer type never passes for a shorter one.)
inline void copy_proj_code(char dst[4], const char* ptype) {
  for (int i = 0; i < 4; ++i) dst[i] = '\0';
  for (int i = 0; i < 3 && ptype[i] != '\0'; ++i) dst[i] = ptype[i];
}

// Releases the clones the record owns and clears it; every set-up starts
// here, so a failed set-up leaves a cleared record (initialised 0).
void reset_record(TwoPlaneRecord* rec);

// Cosine and sine of the rotation of a pixel -> (longitude, latitude) offset
// matrix (row-major), in the sense of CROTA2: the rotation of the nearest
// rotation (det > 0) or rotation-with-reflection (det < 0, the usual sky
// parity with longitude increasing to the left).
void matrix_rotation(const double m[4], double* c, double* s);

}  // namespace twoplane_detail
