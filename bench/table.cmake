# Reading TARN tables cell by cell, row by row.
skyweave_benchmark(NAME table_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/table_bench.cpp
  LIBS support_table skyweave_synth)
