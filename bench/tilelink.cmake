# tilelink: the acceptance loop and the map rows over 1,000 SIP frames.
skyweave_benchmark(NAME tilelink_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tilelink_bench.cpp
  LIBS tilelink_lib skyweave_synth)
