# pixcore's TARN table list: a point table of many columns read whole.
skyweave_benchmark(NAME pixcore_table_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixcore_table_bench.cpp
  LIBS pixcore skyweave_synth)
