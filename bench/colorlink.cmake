# colorlink, the band merger: its list reader and its input sort.
skyweave_benchmark(NAME colorlink_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colorlink_bench.cpp
  LIBS colorlink_lib skyweave_synth)
