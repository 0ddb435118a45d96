# starpaint: sources painted with the PRF into a 2048 x 2048 SIP frame.
skyweave_benchmark(NAME starpaint_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starpaint_bench.cpp
  LIBS starpaint_lib skyweave_synth)
