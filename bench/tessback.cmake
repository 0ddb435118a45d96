# tessback: the area-overlap repair of one frame on in-memory arrays at
# several shares of rejected pixels, next to the regridding kernel.
skyweave_benchmark(NAME tessback_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tessback_bench.cpp
  LIBS tessback_lib tesswarp_methods skyweave_synth)
