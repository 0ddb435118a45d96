// check_merge_threshold: a passing candidate into the best three slots of
// its seed's cell, ranked by pseudo-chi-square; the first one met keeps
// the better slot of equal values.
#include <cstdio>

#include "merge/colorlink/colorlink_linkage.h"

namespace {

// Emptiness has to be ruled out before a slot's value is compared: a value below -999 would look
// like a very good match and push the new candidate down to a lower slot.
bool empty_slot(float pschisq) { return pschisq < -999.0f; }

struct Ranking {
  MergeCandidate* cell;
  int index;
  float chisq, pschisq;
  bool traced;
  void say(const char* text) const {
    if (traced) std::printf("%s", text);
  }
  void fail_confused(const char* what) const {
    say("\nTRACE:                        FAIL confused");
    say(what);
  }
  int put(int slot) const { return add_merge_candidate(index, chisq, pschisq, slot, cell); }
};

int rank_second(const Ranking& r, float limit, int* trace_flag) {
  MergeCandidate* c = r.cell;
  // The first match was stored without the limit test, so it is tested now. With a limit of 10, a
  // first match of 12 and a new one of 4, slot 0 is emptied and then takes the 4; with a new one
  // of 15 it stays empty. The count remains 2 either way, so the next passing candidate goes to
  // rank_third_on, which allows for empty slots.
  if (c->pschisq[0] >= limit) {
    // The earlier 1st match fails the confusion test now that it has company.
    r.say(" unconfused test");
    r.say("\nTRACE:                        FAIL confused test");
    r.say(" (prev. 1st match detached)");
    if (add_merge_candidate(kNoCandidate, kNoChiSquare, kNoChiSquare, 0, c) == 0) return 0;
    if (limit > r.pschisq) {
      r.say("\nTRACE:                        PASS confused");
      r.say(" test (new 1st match)\n");
      return r.put(0);
    }
    r.fail_confused(" test (current match rejected)\n");
    return 1;
  }
  if (c->pschisq[0] > r.pschisq) {
    r.say(" 1st match/demote");
    if (move_merge_candidate(0, 0, c) == 0) return 0;
    *trace_flag = r.traced ? -1 : *trace_flag;
    return r.put(0);
  }
  if (limit > r.pschisq) {
    r.say(" 2nd match\n");
    return r.put(1);
  }
  r.say(" unconfused test");
  r.fail_confused(" test (current match rejected)\n");
  return 1;
}

int rank_third_on(const Ranking& r, float limit, int* trace_flag) {
  MergeCandidate* c = r.cell;
  if (r.pschisq >= limit) {
    r.say(" unconfused test");
    r.fail_confused(" test (current match rejected)\n");
    return 1;
  }
  if (empty_slot(c->pschisq[0])) {
    r.say(" new 1st match\n");
    return r.put(0);
  }
  if (c->pschisq[0] > r.pschisq) {
    r.say(" 1st match/demote");
    // Slot 1 moves down before slot 0 does; in the other order the old first match would overwrite
    // the old second.
    if (move_merge_candidate(0, 1, c) == 0 || move_merge_candidate(0, 0, c) == 0) return 0;
    *trace_flag = r.traced ? -3 : *trace_flag;
    return r.put(0);
  }
  if (empty_slot(c->pschisq[1])) {
    r.say(" new 2nd match\n");
    return r.put(1);
  }
  if (c->pschisq[1] > r.pschisq) {
    r.say(" 2nd match/demote");
    if (move_merge_candidate(0, 1, c) == 0) return 0;
    *trace_flag = r.traced ? -2 : *trace_flag;
    return r.put(1);
  }
  if (empty_slot(c->pschisq[2])) {
    if (c->count > 3) r.say(" new");
    r.say(" 3rd match\n");
    return r.put(2);
  }
  if (c->pschisq[2] > r.pschisq) {
    r.say(" 3rd match/demote old 3rd\n");
    return r.put(2);
  }
  r.say(" 4th+ match (ignored)\n");
  return 1;
}

}  // namespace

int check_merge_threshold(int cand_index, float chisq, float pschisq, MergeCandidate* cell,
                          int* trace_flag) {
  const Ranking r{cell, cand_index, chisq, pschisq, *trace_flag == 1};
  // Negated so that a chi-square equal to the threshold fails, as does NaN. Failing here is a
  // normal result of 1; 0 is kept for a slot write that failed.
  if (!(threshold[0] > chisq)) {
    if (r.traced)
      std::printf("\nTRACE:                        FAIL   (%8.2f %8.2f)\n", chisq, pschisq);
    return 1;
  }
  if (r.traced) std::printf("\nTRACE:                        PASS   (%8.2f %8.2f)", chisq, pschisq);
  // Counts each candidate that passes the chi-square test, including those the ranking then
  // rejects, so it can exceed the number of filled slots.
  ++cell->count;
  if (cell->count == 1) {
    r.say(" 1st match\n");
    return r.put(0);
  }
  if (cell->count == 2) return rank_second(r, threshold[1], trace_flag);
  return rank_third_on(r, threshold[1], trace_flag);
}
