# starfit: PRF lookups by detector position and the loading of a PRF table.
skyweave_benchmark(NAME starfit_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starfit_bench.cpp
  LIBS starfit_lib skyweave_synth)
