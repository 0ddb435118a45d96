# SIP polynomials: ns per undistort / distort call at orders 2 to 9.
skyweave_benchmark(NAME distort_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/distort_bench.cpp
  LIBS support_distort)
