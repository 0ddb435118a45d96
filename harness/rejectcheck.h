// What rejection takes from the stars and leaves of the hits: for every
// frame, the injected light of each star and each hit that falls on pixels
// its rejection mask flags.
#pragma once

#include <string>
#include <vector>

// A star that loses more than the limit.
struct StarLoss {
  int star = 0;  // its row in the star list (from 1)
  double ra = 0.0, dec = 0.0;
  int frames = 0;     // the frames that hold it
  double loss = 0.0;  // [%]
};

struct RejectionFigures {
  int stars = 0;                 // stars that some frame holds
  int star_pixels = 0;           // pixels within 2 sigma of a star centre flagged off the hits
  double worst_loss = 0.0;       // largest star flux fraction flagged [%]
  int worst_star = 0;            // its row in the star list (from 1)
  int worst_frames = 0;          // the frames that hold it
  std::vector<StarLoss> above;   // the stars losing more than the limit
  int hits = 0;                  // hits on their frame
  double hit_left = 0.0;         // injected hit flux not flagged [% of all hits' flux]
  double median_hit_left = 0.0;  // per hit [%]
};

// The inputs: the star list (ra, dec, flux) with the stars' Gaussian sigma
// in frame pixels, the hit table (frame, x, y) and an optional table of
// other injected artefacts (the spike; "" for none), the frame list (each
// frame placed by its header, refined pointing applied) and the list of
// rejection masks in the same order; a pixel counts as rejected when its
// mask value has any of `bits`. Star light within one pixel of a hit or an
// artefact of the same frame is rejected with it and left out of the
// stars' loss. Stars losing more than `limit` percent are counted.
// Throws std::runtime_error when a file cannot be read.
struct RejectionInputs {
  std::string stars, hits, artefacts, frames, masks;
  double star_sigma = 1.0;
  long bits = 0;
  double limit = 0.5;
};
RejectionFigures measure_rejection(const RejectionInputs& in);
