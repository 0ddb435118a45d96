// The run statistics of the point-source table: a scripted run of recorded
// detections (every status, a passive blend, user-mode heads) gives the
// counters and histograms, the echo in its order, the header's keyword
// lines and the qa file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "pixcore/output_list.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "starfit/tests/table_fixture.h"

namespace {

using namespace starfit;
using starfit_test::FitValues;
using starfit_test::SourceValues;

class TableStatistics : public starfit_test::TableTest {
 protected:
  // Fitted detections of statuses 2, 1, -1, -2, -3 and -4, one without a
  // usable frame, a passive blend of a = 2, and two user-mode heads.
  void record_script() {
    make_table({}, 12, 2);
    const SourceValues one{1, 10.0, 10.0, 0.1, 0.1, 0.0, 100.0, 10.0};
    const auto fitted = [&](int status, int n, double chi2, int sources, int passive) {
      set_fit(FitValues{n, status, 10, 20, chi2});
      table->RecordResult(chain(std::vector<SourceValues>(static_cast<size_t>(sources), one)), fit,
                          passive);
    };
    fitted(2, 1, 1.0, 1, 0);
    fitted(1, 2, 2.0, 2, 0);
    fitted(-1, 1, 3.0, 1, 0);
    fitted(-2, 2, 0.5, 2, 0);
    fitted(-3, 1, 1.5, 1, 0);
    fitted(-4, 1, 2.5, 1, 0);
    // No usable frame: the engine still holds the previous fit's count.
    set_fit(FitValues{1, 0});
    table->RecordResult(chain({one, one}), fit);
    fitted(1, 2, 1.0, 2, 2);
    USER_INPUT = 1;
    fitted(1, 1, 0.25, 3, 0);
    set_fit(FitValues{3, 0});
    table->RecordResult(chain({one, one}), fit);
  }

  // The echo's cells as "label = value" lines, in order.
  static std::vector<std::string> echo_lines() {
    std::vector<std::string> lines;
    std::FILE* f = std::tmpfile();
    pixcore::object::Stat.list.FileOutput(f);
    std::rewind(f);
    char buf[512];
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
      std::string line(buf);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    std::fclose(f);
    return lines;
  }
};

TEST_F(TableStatistics, CountersAndHistogramsOfAScriptedRun) {
  record_script();
  const MyTableOutputList::Statistics& s = table->stats;
  EXPECT_EQ(table->row_count, 14);
  EXPECT_EQ(s.c2, 1);
  EXPECT_EQ(s.c1, 4);  // 1 + the passive blend's a = 2 + the user head
  EXPECT_EQ(s.cm1, 1);
  EXPECT_EQ(s.cm2, 1);
  EXPECT_EQ(s.cm3, 1);
  EXPECT_EQ(s.cm4, 1);
  EXPECT_EQ(s.c0, 3);  // the rows of the two detections without frames
  EXPECT_EQ(s.good, (std::vector<int>{2, 1}));
  EXPECT_EQ(s.bad, (std::vector<int>{2, 1}));
  EXPECT_EQ(s.pass_good_det, 2);
  EXPECT_EQ(s.pass_good_ps, 2);
  EXPECT_EQ(s.pass_bad_det, 0);
  EXPECT_EQ(s.pass_bad_ps, 0);
  EXPECT_DOUBLE_EQ(s.s_all, 15.25);
  EXPECT_DOUBLE_EQ(s.s_good, 7.25);
  EXPECT_DOUBLE_EQ(s.s_bad, 8.0);
  // N_PS of a detection without a usable frame is its chain's (1 for a
  // user-mode head), whatever the engine held.
  const auto n_ps = [&](int row) { return table->columns[MyTableOutputList::kNps].ivalues[row]; };
  EXPECT_EQ(n_ps(8), 2);
  EXPECT_EQ(n_ps(9), 2);
  EXPECT_EQ(n_ps(13), 1);
  // A user-mode head writes one row for its group of three.
  EXPECT_EQ(table->columns[MyTableOutputList::kSrcid].ivalues[12], 13);
  EXPECT_EQ(table->columns[MyTableOutputList::kStatus].ivalues[13], 0);
}

TEST_F(TableStatistics, EchoHeaderAndQaFile) {
  record_script();
  const std::string qa_path = dir.file("run.qa");
  run_with({"OutExtractList = " + path, "qa_Filename = " + qa_path});
  const std::string text = write();
  const std::vector<std::string> expected = {
      " Number of successful passive deblend detections = 2",
      " Number of other successful detections = 5",
      " Number of other successful detections resolved into 1 point sources = 2",
      " Number of other successful detections resolved into 2 point sources = 1",
      " Number of successful fit point sources from passive deblend detections = 2",
      " Total successful point sources = 6",
      " Number of detections with no images left to fit = 3",
      " Number of detections with initialization failed = 1",
      " Number of failed passive deblend detections = 0",
      " Number of other failed detections = 3",
      " Percentage of failed detections = 30",
      " Number of other detections failed to resolve into 1 point sources = 2",
      " Number of other detections failed to resolve into 2 point sources = 1",
      " Number of failed to fit point sources from passive deblend detections = 0",
      " Total failed point sources = 4",
      " Average chi2 = 1.525",
      " Average chi2 for successfully fitted point source = 1.20833",
      " Average chi2 for failed point sources = 2",
  };
  // The table's and the qa file's names lead the echo; the statistics
  // follow them.
  std::vector<std::string> echo = echo_lines();
  ASSERT_EQ(echo.size(), expected.size() + 2);
  EXPECT_EQ(echo[0], " OutExtractList = " + path);
  EXPECT_EQ(echo[1], " qa_Filename = " + qa_path);
  EXPECT_EQ(std::vector<std::string>(echo.begin() + 2, echo.end()), expected);
  std::string qa = "TotalNPointSource 14\nPercentFailedFit 30.000000\nAveChi2 1.525000\n";
  for (const std::string& line : echo) qa += line + "\n";
  EXPECT_EQ(starfit_test::file_text(qa_path), qa);
  for (const char* line : {"\\int Number of other successful detections resolved into 2 point sources = 1\n",
                           "\\int Number of other detections failed to resolve into 2 point sources = 1\n",
                           "\\float Percentage of failed detections = 30.000000\n",
                           "\\float Average chi2 = 1.525000\n", "\\int Total_PS_Number = 14\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

TEST_F(TableStatistics, VerboseRunsEchoTheCountsByStatus) {
  record_script();
  pixcore::object::Stat.verbose = 1;
  pixcore::File qa(QaLabel, pixcore::kOptionalQuiet);
  table->AddStats(qa);
  const std::vector<std::string> echo = echo_lines();
  const std::vector<std::string> first = {
      " N_detection_SUCCEEDED_EXCEEDED(2) = 1", " N_detection_SUCCEEDED_CONVERGED(1) = 4",
      " Number of successful passive deblend detections = 2"};
  ASSERT_GE(echo.size(), 15u);
  // After the table's name.
  EXPECT_EQ(std::vector<std::string>(echo.begin() + 1, echo.begin() + 4), first);
  const std::vector<std::string> failed = {
      " N_detection_CONVERGED(-1) = 1", " N_detection_EXCEEDED_ITERATION_NUMBER(-2) = 1",
      " N_detection_NO_MORE_DOF(-3) = 1", " Number of failed passive deblend detections = 0"};
  EXPECT_EQ(std::vector<std::string>(echo.begin() + 11, echo.begin() + 15), failed);
}

}  // namespace
