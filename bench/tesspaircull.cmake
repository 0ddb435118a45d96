# tesspaircull: the thinning of one tile from in-memory images.
skyweave_benchmark(NAME tesspaircull_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesspaircull_bench.cpp
  LIBS tesspaircull_lib skyweave_synth)
