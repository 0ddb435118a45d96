# tesssum: the co-addition kernel on in-memory windows, and whole runs on a
# 2048 x 2048 grid at depth 10 (bytes read and peak memory reported).
skyweave_benchmark(NAME tesssum_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesssum_bench.cpp
  LIBS tesssum_lib skyweave_testsupport)
