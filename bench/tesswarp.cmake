# tesswarp: whole runs (output pixels per second, files included) and the
# area-overlap kernel on in-memory arrays.
skyweave_benchmark(NAME tesswarp_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesswarp_bench.cpp
  LIBS tesswarp_lib skyweave_synth)
