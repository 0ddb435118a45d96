# The geometry-table read of the co-addition and outlier modules: one shared
# reader, timed per row as tesssum and tesscull call it.
skyweave_benchmark(NAME geom_read_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geom_read_bench.cpp
  LIBS tesssum_lib tesscull_lib skyweave_synth)
