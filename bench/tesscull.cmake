# tesscull: stack gathering and statistics of one tile from in-memory parts,
# and whole runs on a 2048 x 2048 grid at depth 10 (bytes read and written
# and peak memory reported).
skyweave_benchmark(NAME tesscull_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesscull_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS tesscull_lib skyweave_synth)
# The whole runs start the built program.
target_compile_definitions(tesscull_bench PRIVATE TESSCULL_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesscull")
add_dependencies(tesscull_bench tesscull)
