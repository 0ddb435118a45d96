# The frame tools' one benchmark program: each frame tool links its library
# here on a line of its own and adds its cases to frametools_bench.cpp.
skyweave_benchmark(NAME frametools_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frametools_bench.cpp
  LIBS skyweave_synth)
target_link_libraries(frametools_bench PRIVATE hitcount_lib)
target_link_libraries(frametools_bench PRIVATE hitscan_lib)
target_link_libraries(frametools_bench PRIVATE hitflag_lib)
