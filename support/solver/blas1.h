// Level-1 vector kernels with the reference BLAS argument conventions:
// a vector of n elements spaced incx apart, indices counted from 1 in
// results. The unit-stride loops are unrolled (daxpy by 4, dscal by 5,
// dswap by 3, after a first loop over the remainder); unrolling changes no
// result, since every element is computed by itself.
#pragma once

// idamax: index of the element of largest absolute value.
//   Given:    n     number of elements
//             x     the vector (x[0], x[incx], ...)
//             incx  stride, positive
//   Result:   1-based index of the first element of largest |x|; 0 when
//             n < 1 or incx < 1; 1 when n is 1
int idamax(int n, const double* x, int incx);

// daxpy: y := alpha*x + y.
//   Given:    n, alpha, x, incx, y, incy; a negative stride starts at the
//             far end of its vector, as in the reference BLAS
//   Returned: y
//   Nothing is done when n < 1 or alpha is 0.
void daxpy(int n, double alpha, const double* x, int incx, double* y, int incy);

// dscal: x := alpha*x.
//   Given:    n, alpha, x, incx (positive)
//   Returned: x
//   Nothing is done when n < 1 or incx < 1.
void dscal(int n, double alpha, double* x, int incx);

// dswap: exchanges the vectors x and y.
//   Given:    n, x, incx, y, incy; negative strides as for daxpy
//   Returned: x, y
//   Nothing is done when n < 1.
void dswap(int n, double* x, int incx, double* y, int incy);
