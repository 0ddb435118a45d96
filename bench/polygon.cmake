# Exact pixel-overlap integration (support/polygon).
skyweave_benchmark(NAME polygon_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/polygon_bench.cpp
  LIBS support_polygon)
