# respbuild: the star fit of one box.
skyweave_benchmark(NAME respbuild_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/respbuild_bench.cpp
  LIBS respbuild_lib respbuild_hooks skyweave_synth)
