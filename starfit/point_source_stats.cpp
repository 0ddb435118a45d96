// The point-source table's run statistics: the counts of the recorded
// detections, into the echo (and so the table's header and the log) and
// the qa file.
#include <string>

#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "starfit/point_source_table.h"

namespace starfit {

using pixcore::ListElement;

namespace {

// Appends an int cell labelled `label` to the echo.
void echo_int(const std::string& label, int value) {
  ListElement<int> cell(nullptr);
  cell.set_label(label.c_str());
  cell.set_value(value);
  pixcore::object::Stat.list.Add(&cell, pixcore::kTypeInt);
}

void echo_double(const std::string& label, double value) {
  ListElement<double> cell(nullptr);
  cell.set_label(label.c_str());
  cell.set_value(value);
  pixcore::object::Stat.list.Add(&cell, pixcore::kTypeDouble);
}

// Builds the label for one histogram bin, e.g. head "... resolved into" with k = 2 gives "...
// resolved into 2 point sources".
std::string resolved_label(const char* head, int k) {
  return std::string(head) + " " + std::to_string(k) + " " + "point sources";
}

}  // namespace

// The success counts must run first, because their point source total is a divisor in the failure
// part. The qa file is optional: without a name, or when it does not open, the statistics still go
// to the echo and only the qa lines are skipped.
void MyTableOutputList::AddStats(pixcore::File& qa) {
  qa.object::Parse();
  if (qa.filename != nullptr && qa.filename->have_value) {
    qa.MakeEssential();
    if (qa.Open("w") == 0) {
      qa.WriteLine(("TotalNPointSource " + std::to_string(row_count)).c_str());
    }
  }
  int total_good = 0;
  AddSuccessStats(&total_good);
  AddFailureStats(qa, total_good);
  if (qa.Opened()) qa.WriteParameterList();
}

void MyTableOutputList::AddSuccessStats(int* total_good) {
  if (Stat.verbose) {
    echo_int("N_detection_SUCCEEDED_EXCEEDED(2)", stats.c2);
    echo_int("N_detection_SUCCEEDED_CONVERGED(1)", stats.c1);
  }
  echo_int("Number of successful passive deblend detections", stats.pass_good_det);
  echo_int("Number of other successful detections", stats.c1 + stats.c2);
  // Sums sources, not detections: bin k - 1 counts detections fitted with k sources, so each
  // weighs k. With 3 passive sources and bins {4, 2} the total is 3 + 1*4 + 2*2 = 11.
  int good = stats.pass_good_ps;
  for (int k = 1; k <= max_number_ps; ++k) {
    // MyAllocate sets max_number_ps before it can return on an error, which leaves the histogram
    // shorter than this loop; a missing bin counts as 0.
    const int count = k - 1 < static_cast<int>(stats.good.size()) ? stats.good[k - 1] : 0;
    echo_int(resolved_label("Number of other successful detections resolved into", k), count);
    good += k * count;
  }
  echo_int("Number of successful fit point sources from passive deblend detections",
           stats.pass_good_ps);
  echo_int("Total successful point sources", good);
  echo_int("Number of detections with no images left to fit", stats.c0);
  echo_int("Number of detections with initialization failed", stats.cm4);
  *total_good = good;
}

void MyTableOutputList::AddFailureStats(pixcore::File& qa, int total_good) {
  if (Stat.verbose) {
    echo_int("N_detection_CONVERGED(-1)", stats.cm1);
    echo_int("N_detection_EXCEEDED_ITERATION_NUMBER(-2)", stats.cm2);
    echo_int("N_detection_NO_MORE_DOF(-3)", stats.cm3);
  }
  echo_int("Number of failed passive deblend detections", stats.pass_bad_det);
  echo_int("Number of other failed detections", stats.cm1 + stats.cm2 + stats.cm3);
  const int failed = stats.cm1 + stats.cm2 + stats.cm3 + stats.pass_bad_det;
  const int judged = failed + stats.c1 + stats.c2 + stats.pass_good_det;
  // Detections counted in c0 or cm4 enter neither side of the percentage. With nothing judged, the
  // line is left out of both the echo and the qa file instead of dividing by zero.
  if (judged > 0) {
    const double percent = 100.0 * failed / judged;
    echo_double("Percentage of failed detections", percent);
    if (qa.Opened()) std::fprintf(qa.stream, "PercentFailedFit %f\n", percent);
  }
  // Same weighting as for the successes, from the failed bins that CountFitted fills for statuses
  // -1 to -3.
  int bad = stats.pass_bad_ps;
  for (int k = 1; k <= max_number_ps; ++k) {
    const int count = k - 1 < static_cast<int>(stats.bad.size()) ? stats.bad[k - 1] : 0;
    echo_int(resolved_label("Number of other detections failed to resolve into", k), count);
    bad += k * count;
  }
  echo_int("Number of failed to fit point sources from passive deblend detections",
           stats.pass_bad_ps);
  echo_int("Total failed point sources", bad);
  // RecordResult adds a fit's reduced chi2 once per row it writes, so this average is per source:
  // a two-source fit at 3.0 and a single one at 1.5 give 7.5 / 3 = 2.5.
  if (total_good + bad > 0) {
    const double average = stats.s_all / (total_good + bad);
    echo_double("Average chi2", average);
    if (qa.Opened()) std::fprintf(qa.stream, "AveChi2 %f\n", average);
  }
  if (total_good > 0) {
    echo_double("Average chi2 for successfully fitted point source", stats.s_good / total_good);
  }
  if (bad > 0) echo_double("Average chi2 for failed point sources", stats.s_bad / bad);
}

}  // namespace starfit
