/*
 * Builds a point-source table the way a run does and feeds it hand-made sources, so that a test
 * can check recorded cells or the written text. A test calls make_table first, because that
 * creates the table. It then uses set_fit and chain to fill the arguments of the table's
 * RecordResult, and write to get the file's text. SetUp detaches the class library's shared echo
 * list, and GiveBackEcho joins it on again from TearDown and from the destructor.
 */
#include "starfit/tests/table_fixture.h"

#include <fstream>
#include <sstream>

#include "pixcore/file.h"
#include "pixcore/object.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"

namespace starfit_test {

using namespace starfit;

void TableTest::SetUp() {
  StarfitTest::SetUp();
  // Set aside behind what an earlier SetUp of this test set aside.
  pixcore::OutputList& echo = pixcore::object::Stat.list;
  // Walks to the null link at the end of earlier_echo_, so a second SetUp appends and loses no
  // nodes held from the first.
  pixcore::OutputNode** end = &earlier_echo_;
  while (*end != nullptr) end = &(*end)->next;
  *end = echo.head->next;
  echo.head->next = nullptr;
  echo.Reset();
  MAX_N_Images = N_Images = 1;
}

TableTest::~TableTest() { GiveBackEcho(); }

void TableTest::GiveBackEcho() {
  pixcore::OutputList& echo = pixcore::object::Stat.list;
  // The walk starts at the head node itself, so an empty echo works too. With nothing set aside, a
  // repeated call leaves the links as they were.
  pixcore::OutputNode* last = echo.head;
  while (last->next != nullptr) last = last->next;
  last->next = earlier_echo_;
  earlier_echo_ = nullptr;
  echo.Reset();
}

void TableTest::TearDown() {
  // Each source is owned by sources_, so the links between them are cut before any is destroyed.
  for (auto& s : sources_) s->next = nullptr;
  sources_.clear();
  table.reset();
  geometry_.reset();
  GiveBackEcho();
  StarfitTest::TearDown();
}

void TableTest::make_table(const std::vector<std::string>& words, int n, int max_ps,
                           const skyweave::synth::FrameDescription* grf) {
  path = dir.file("sources.tbl");
  std::vector<std::string> items = {"OutExtractList = " + path,
                                    "Max_Number_PS = " + std::to_string(max_ps)};
  if (grf != nullptr) {
    skyweave::synth::write_frame(dir.file("grf.fits"), *grf);
    items.push_back("GRF_Filename = " + dir.file("grf.fits"));
  }
  run_with(items, words);
  table = std::make_unique<MyTableOutputList>(OutExtractLabel, OutputRaDecLabel, RhoMaxLabel,
                                              pixcore::kRequired, kOutColumns, OUT_COLUMN_LABEL,
                                              OUT_COLUMN_DATATYPE);
  table->Parse();
  pixcore::ListElement<int> max_cell(MaxNumberPSLabel);
  max_cell.set_value(max_ps);
  table->MyAllocate(&max_cell, n);
  if (grf != nullptr) {
    geometry_ = std::make_unique<TwoPlane_Transformation>(UseRefinedPointingLabel, 1);
    geometry_->InitializeGRF(GRFLabel);
    table->SetGRF(geometry_->CopyGRF());
  }
}

PointSource* TableTest::chain(const std::vector<SourceValues>& values) {
  PointSource* head = nullptr;
  PointSource* last = nullptr;
  for (const SourceValues& v : values) {
    sources_.push_back(std::make_unique<PointSource>());
    PointSource* s = sources_.back().get();
    s->detection_id = v.detid;
    s->position = TwoDPoint(v.x, v.y);
    // The uncertainties travel in previous_position and previous_flux, not in fields of their own.
    s->previous_position = TwoDPoint(v.dx, v.dy);
    s->cross_uncertainty = v.dxy;
    s->flux = v.flux;
    s->previous_flux = v.dflux;
    s->ps_chi2 = v.ps_chi2;
    s->excluded_frames = v.excluded;
    s->FitX = v.fit_x;
    s->FitY = v.fit_y;
    s->deblend = v.deblend;
    (last != nullptr ? last->next : head) = s;
    last = s;
  }
  return head;
}

void TableTest::set_fit(const FitValues& f) {
  fit.N = f.n;
  fit.status = f.status;
  fit.nfunk = f.nfunk;
  fit.dof = f.dof;
  fit.reduced_chi2 = f.chi2;
  fit.background = f.background;
  fit.prf_portion = f.prf_portion;
  fit.Background_Fit = f.background_fit;
}

std::string TableTest::write(bool stats) {
  table->Open("w");
  // The statistics must be added before WriteAll for the header to carry them.
  if (stats) {
    pixcore::File qa(QaLabel, pixcore::kOptionalQuiet);
    table->AddStats(qa);
  }
  table->WriteAll();
  table->Close();
  return file_text(path);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace starfit_test
