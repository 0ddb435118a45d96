# starodds: the statistic of a 2048 x 2048 image with kernels of 11, 25 and 51.
skyweave_benchmark(NAME starodds_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starodds_bench.cpp
  LIBS starodds_lib)
