# tesssumflag: the mask co-addition kernel of one tile from a list of 100 or
# 1000 frames, and whole runs of tesssumflag and tessjoinflag on a
# 2048 x 2048 grid of 16-bit masks at depth 10.
skyweave_benchmark(NAME tesssumflag_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesssumflag_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS tesssumflag_lib skyweave_synth)
# The whole runs start the built programs.
target_compile_definitions(tesssumflag_bench PRIVATE
  TESSSUMFLAG_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesssumflag"
  TESSJOINFLAG_PROGRAM="${CMAKE_BINARY_DIR}/bin/tessjoinflag")
add_dependencies(tesssumflag_bench tesssumflag tessjoinflag)
