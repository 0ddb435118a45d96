# tesssum: the co-addition kernel on in-memory windows, and whole runs on a
# 2048 x 2048 grid at depth 10 (bytes read and peak memory reported).
skyweave_benchmark(NAME tesssum_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesssum_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS tesssum_lib skyweave_synth)
# The whole runs start the built program.
target_compile_definitions(tesssum_bench PRIVATE TESSSUM_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesssum")
add_dependencies(tesssum_bench tesssum)
