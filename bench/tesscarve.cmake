# tesscarve: cutting frames from a large image, and loading the large image.
skyweave_benchmark(NAME tesscarve_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesscarve_bench.cpp
  LIBS tesscarve_lib skyweave_synth)
