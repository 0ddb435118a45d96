// Fixtures of the point-source table tests: a table built as the run
// builds it, sources with the values the engine leaves in them, a GRF for
// the sky columns, and the written file read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pixcore/output_list.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/point_source_table.h"
#include "starfit/tests/starfit_test_support.h"
#include "starfit/twoplane_transformation.h"
#include "synth/fits_frames.h"

namespace starfit_test {

// A fitted source's values: GRF position, uncertainties (delta_xy the
// signed root of the covariance), flux and its uncertainty, and the cells
// of its own.
struct SourceValues {
  int detid = 1;
  double x = 0, y = 0;
  double dx = 0, dy = 0, dxy = 0;
  double flux = 0, dflux = 0;
  double ps_chi2 = 0;
  int excluded = 0;
  int fit_x = 5, fit_y = 5;
  std::string deblend = "N";
};

// The engine's values of one fit.
struct FitValues {
  int n = 1, status = 1, nfunk = 0, dof = 0;
  double chi2 = 0, background = 0, prf_portion = 0;
  int background_fit = 0;
};

class TableTest : public StarfitTest {
 protected:
  ~TableTest() override;
  void SetUp() override;
  void TearDown() override;

  // The table of a run with `words` on its command line, its GRF (when
  // given) copied in as the run copies it, room for n detections of up to
  // `max_ps` sources.
  void make_table(const std::vector<std::string>& words, int n, int max_ps,
                  const skyweave::synth::FrameDescription* grf = nullptr);
  // A chain of the given sources, in order (owned by the fixture).
  starfit::PointSource* chain(const std::vector<SourceValues>& sources);
  void set_fit(const FitValues& f);
  // Opens, writes (statistics included when `stats`) and closes the table;
  // returns the file's text.
  std::string write(bool stats = true);

  std::unique_ptr<starfit::MyTableOutputList> table;
  starfit::Fitting fit;
  std::string path;

 private:
  std::vector<std::unique_ptr<starfit::PointSource>> sources_;
  // The echo of earlier tests, set aside so that a test's table header
  // and qa file hold its own cells only; given back at the end.
  // (The class library's fixture ends its TearDown with a SetUp, so the
  // destructor gives back what that one set aside.)
  pixcore::OutputNode* earlier_echo_ = nullptr;
  void GiveBackEcho();
  std::unique_ptr<starfit::TwoPlane_Transformation> geometry_;
};

// The text of the file at `path`.
std::string file_text(const std::string& path);

}  // namespace starfit_test
