# starblank: points mapped from the sky into SIP masks and marked.
skyweave_benchmark(NAME starblank_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starblank_bench.cpp
  LIBS starblank_lib skyweave_synth)
