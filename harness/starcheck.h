// starcheck's work: starfit's point-source table against synthsky's truth
// list, and starpaint's residual frames in the boxes of the fitted stars.
//
// Pixel convention: FITS pixel coordinates (pixel k covers k - 0.5 ..
// k + 0.5); images are held x fastest from pixel (1, 1).
#pragma once

#include <string>
#include <vector>

// One row of the point-source table: a fitted or failed detection.
struct FittedSource {
  int detid = 0;               // the detection's srcid: the truth list's id
  double ra = 0.0, dec = 0.0;  // [deg]
  double flux = 0.0;           // [uJy]
  int status = 0;              // 1 or 2 fitted, 0 in no frame, otherwise failed
};

// One star of the truth list.
struct InjectedStar {
  int id = 0;
  double ra = 0.0, dec = 0.0;  // [deg]
  double flux_uJy = 0.0;
};

struct FitSummary {
  int fitted = 0, failed = 0;  // rows of the table: fits that converged, fits that failed
  int outside = 0;             // rows of detections that lie in no frame (nothing to fit)
  int matched = 0;             // injected stars with a fitted row of their id
  double median_ratio = 0.0;   // fitted over injected flux, over the matched stars
  int inside = 0;              // injected stars far enough inside some frame
  int inside_fitted = 0;       // of those, the ones with a fitted row
};

bool fitted_status(int status);
// starfit's status of a detection that no frame holds: it was never fitted.
constexpr int kStatusInNoFrame = 0;

// The table's rows (columns detid, RA, Dec, flux, status) and the truth
// list's (id, ra, dec, flux_uJy). Throw std::runtime_error on a read error.
std::vector<FittedSource> read_fitted_sources(const std::string& path);
std::vector<InjectedStar> read_injected_stars(const std::string& path);

// For every star, whether its pixel lies at least `edge_px` pixels inside
// the edges of at least one of the frames (through each frame's header, its
// refined pointing applied). Throws std::runtime_error on a read error.
std::vector<bool> inside_some_frame(const std::vector<InjectedStar>& stars,
                                    const std::vector<std::string>& frames, double edge_px);

// The summary of a run: a star's fitted flux is the sum of the fitted rows
// of its detection (a deblended star gives two rows of one detid); `inside` flags
// the stars the coverage goal counts.
FitSummary summarize_fits(const std::vector<FittedSource>& rows,
                          const std::vector<InjectedStar>& stars, const std::vector<bool>& inside);

// Residuals in units of the frames' noise, summed over star boxes.
struct BoxResidual {
  double sum_sq = 0.0;
  long pixels = 0, boxes = 0;
  double rms() const;
};

// Adds the boxes of (2 half + 1)^2 pixels centred on the pixels nearest
// `centres` (FITS x, y pairs) of one residual frame: every pixel's
// (residual - level) / sigma. A box that runs off the frame, or holds a
// non-finite value or a sigma that is not positive, is passed over.
void add_box_residuals(const std::vector<float>& residual, const std::vector<float>& sigma, long nx,
                       long ny, const std::vector<double>& centres, int half, double level,
                       BoxResidual* sum);
