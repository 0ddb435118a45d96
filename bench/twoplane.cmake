# Two-plane transforms: ns per transform on the direct route (TAN/TAN
# without SIP, with SIP of order 3 and 5, SIN) and on the sky route.
skyweave_benchmark(NAME twoplane_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/twoplane_bench.cpp
  LIBS support_twoplane)
