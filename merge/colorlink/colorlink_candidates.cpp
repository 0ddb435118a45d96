/*
 * Allocates the block of merge candidate cells and edits the three ranked slots within a cell.
 * Moves and promotions all write through add_merge_candidate, so its slot check covers them too.
 * None of these edits compares pschisq or changes count; keeping the slots ordered and the count
 * right is left to the caller.
 */
#include "merge/colorlink/colorlink_candidates.h"

#include <cstdio>
#include <new>

#include "merge/colorlink/colorlink_settings.h"

bool MergeCandidateArray::allocate(int nbands, int maxsrc) {
  if (verbose_mode > 1) std::printf("\nAllocate memory space for the merge candidates array.\n");
  nbands_ = nbands;
  maxsrc_ = maxsrc;
  try {
    // Widening each factor first keeps the product out of int arithmetic. Three bands with 100
    // sources need 2 * 3 * 100 = 600 cells.
    cells_.assign(static_cast<std::size_t>(nbands - 1) * static_cast<std::size_t>(nbands) *
                      static_cast<std::size_t>(maxsrc),
                  MergeCandidate{});
  } catch (const std::bad_alloc&) {
    std::printf(
        "\n* * * E R R O R:  Allocation of memory for the merge candidates array failed.\n");
    return false;
  }
  if (verbose_mode > 1) std::printf("\n   Initialize the merge candidates array.\n");
  return true;
}

int add_merge_candidate(int index, float chisq, float pschisq, int slot, MergeCandidate* cell) {
  if (slot < 0 || slot > 2) {
    std::printf("\n* * * E R R O R:  Undefined add merge candidate index (out of bounds): %d\n",
                slot);
    return 0;
  }
  cell->cand[slot] = index;
  cell->chisq[slot] = chisq;
  cell->pschisq[slot] = pschisq;
  return 1;
}

int move_merge_candidate(int direction, int slot, MergeCandidate* cell) {
  int to = 0;
  if (direction == 0) {
    if (slot != 0 && slot != 1) {
      std::printf("\n* * * E R R O R:  Undefined demotion index (out of bounds): %d\n", slot);
      return 0;
    }
    to = slot + 1;
  } else if (direction == 1) {
    if (slot != 1 && slot != 2) {
      std::printf("\n* * * E R R O R:  Undefined promotion index (out of bounds): %d\n", slot);
      return 0;
    }
    to = slot - 1;
  } else {
    std::printf("\n* * * E R R O R:  Undefined demotion/promotion flag value: %d\n", direction);
    return 0;
  }
  // This overwrites the target slot, so to free slot 0 without losing a choice, demote slot 1
  // before slot 0.
  return add_merge_candidate(cell->cand[slot], cell->chisq[slot], cell->pschisq[slot], to, cell);
}

int promote_lower_choices(int o, int b, int k, MergeCandidateArray* array) {
  MergeCandidate* cell = &array->cell(o, b, k);
  // Slot 1 must move up before slot 2 overwrites it: pschisq {1, 2, 3} becomes {2, 2, 3}, then {2,
  // 3, 3}, and the final call empties slot 2.
  if (move_merge_candidate(1, 1, cell) == 0 || move_merge_candidate(1, 2, cell) == 0) return 0;
  return add_merge_candidate(kNoCandidate, kNoChiSquare, kNoChiSquare, 2, cell);
}
