# reachfind: the walks of 10^5 sources on a 2048 x 2048 image, and the whole
# program on a table of 10^5 rows.
skyweave_benchmark(NAME reachfind_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reachfind_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS reachfind_lib skyweave_synth)
# The whole run starts the built program.
target_compile_definitions(reachfind_bench PRIVATE
  REACHFIND_PROGRAM="${CMAKE_BINARY_DIR}/bin/reachfind")
add_dependencies(reachfind_bench reachfind)
