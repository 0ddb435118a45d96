# stampcut: stamps cut from a stack held in memory, and the stack's loading.
skyweave_benchmark(NAME stampcut_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stampcut_bench.cpp
  LIBS stampcut_lib skyweave_synth)
