# aimtune's source correlation on a large dither.
skyweave_benchmark(NAME aimtune_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aimtune_bench.cpp
  LIBS aimtune_lib)

# One whole aimtune run in absolute mode on the files of a 32 x 32 dither.
skyweave_benchmark(NAME aimtune_run_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/aimtune_run_bench.cpp
  LIBS aimtune_lib skyweave_synth Skyweave::cfitsio Skyweave::wcstools)
