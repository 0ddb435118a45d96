# tesscast: do_interp of one detection map onto its frame box.
skyweave_benchmark(NAME tesscast_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesscast_bench.cpp
  LIBS tesscast_lib skyweave_synth)
