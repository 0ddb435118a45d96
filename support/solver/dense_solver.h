// Dense linear systems by LU factorisation with partial pivoting, in the
// LINPACK conventions: column-major n x n matrix with leading dimension
// lda >= n (element (i, j), counted from 1, at a[(j-1)*lda + (i-1)]),
// 1-based row numbers in the pivot vector and in info. Plain functions over
// caller-owned arrays; nothing is allocated.
//
// A zero pivot is never divided by: dgefa records it in info, and the
// solve and inverse report a zero diagonal through ermsg ("A diagonal
// element is zero", error number 1, level 0) and return early. With the
// reporter's default offset that prints a framed report and the process goes
// on; callers should check info before solving or inverting.
#pragma once

// dgefa: LU factorisation of a.
//   Given:    a     n x n matrix, leading dimension lda
//             n     order (n < 1: nothing to do, info 0)
//   Returned: a     the factors: U on and above the diagonal, the negated
//                   multipliers of the unit lower triangle below it
//             ipvt  n pivot rows: ipvt(k) is the row exchanged with row k at
//                   step k; ipvt(n) = n
//             info  0 when no pivot was exactly zero, otherwise the last
//                   step k whose pivot was zero (n when a(n, n) is zero)
void dgefa(double* a, int lda, int n, int* ipvt, int* info);

// dgesld: solves A x = b with the factors from dgefa.
//   Given:    a, lda, n, ipvt  as returned by dgefa
//             b                right-hand side, n elements
//   Returned: b                the solution x. A zero on the diagonal of U
//                              is reported through ermsg (subprogram
//                              "DGESLD") and the routine returns at once,
//                              b then only partly solved.
void dgesld(double* a, int lda, int n, int* ipvt, double* b);

// dgefs: factorises a and, when info is 0, solves for nrhs right-hand sides.
//   Given:    a, lda, n  the matrix
//             b          nrhs columns of n elements, column k (from 1)
//                        starting at b[(k-1)*ldb]; ldb >= n
//   Returned: a, ipvt, info  as from dgefa
//             b          the solutions when info is 0, untouched otherwise
//                        (nothing is printed then)
void dgefs(double* a, int lda, int n, double* b, int ldb, int nrhs, int* ipvt, int* info);

// dgei: replaces the factors from dgefa by the inverse of A.
//   Given:    a, lda, n, ipvt  as returned by dgefa
//             work             scratch of n doubles
//   Returned: a                inverse of A. A zero on the diagonal of U is
//                              reported through ermsg (subprogram "DGEI") and
//                              the routine returns at once, a then garbled.
void dgei(double* a, int lda, int n, int* ipvt, double* work);
