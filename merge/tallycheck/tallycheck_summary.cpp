// The QA file, echoed line by line, and the position-variance table.
#include <cstdio>
#include <string>

#include "merge/tallycheck/tallycheck.h"

namespace {

std::string formatted(const char* format, long long n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// A line of the QA file and its echo, as given (the line rule's blank included).
void both(std::FILE* qa, const std::string& line) {
  std::fprintf(qa, "%s\n", line.c_str());
  std::printf("%s\n", line.c_str());
}

// "1.23456E-02" right-aligned in 12; NaN for a band without terms.
std::string mean_text(double sum, long long terms) {
  char text[32];
  if (terms == 0) {
    std::snprintf(text, sizeof text, "%12s", "NaN");
  } else {
    std::snprintf(text, sizeof text, "%12.5E", sum / static_cast<double>(terms));
  }
  return text;
}

void variance_table(TallycheckRun* run) {
  run->terminal->end_line();
  TallycheckOutput table = tallycheck_output(run, run->settings.qa_file + ".AvgPosnVar");
  both(table.stream->get(), " Band AvgPosnVarX AvgPosnVarY NDeltas");
  const TallycheckTotals& t = run->totals;
  for (int k = 1; k <= run->layout.nbands; ++k) {
    both(table.stream->get(),
         formatted("%5lld", run->layout.band[k]) + mean_text(t.sum_dx2[k], t.terms[k]) +
             mean_text(t.sum_dy2[k], t.terms[k]) + formatted("%8lld", t.terms[k]));
  }
  run->terminal->end_line();
  tallycheck_commit(run, &table);
}

}  // namespace

void tallycheck_summary(TallycheckRun* run) {
  TallycheckOutput qa = tallycheck_output(run, run->settings.qa_file);
  std::FILE* f = qa.stream->get();
  both(f, " Sp.Comb.  Count");
  both(f, " ========  =====");
  const TallycheckTotals& t = run->totals;
  // A count wider than its field is written whole: the line grows.
  for (std::size_t c = 1; c < run->labels.size(); ++c) {
    both(f, " " + run->labels[c] + "   " + formatted("%5lld", t.per_combination[c]));
  }
  both(f, " ===============");
  both(f, " Total:" + formatted("%9lld", t.usable));
  if (run->settings.use_all) {
    both(f, " No. Detections:" + formatted("%9lld", t.sum_ndet));
  } else {
    both(f, " No. Detections usable for statistics:" + formatted("%9lld", t.sum_ndet));
    both(f, " No. Detections with S/N > min:" + formatted("%9lld", t.sum_nabove));
  }
  tallycheck_commit(run, &qa);
  if (run->averaging) variance_table(run);
}
