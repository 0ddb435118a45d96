# aimtune's source correlation on a large dither.
skyweave_benchmark(NAME aimtune_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aimtune_bench.cpp
  LIBS aimtune_lib)
