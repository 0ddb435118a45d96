# platshift: the line loop over an in-memory source beside a plain copy,
# and the whole program on a 500,000-line source.
skyweave_benchmark(NAME platshift_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platshift_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS platshift_lib skyweave_synth)
target_compile_definitions(platshift_bench PRIVATE
  PLATSHIFT_PROGRAM="${CMAKE_BINARY_DIR}/bin/platshift")
add_dependencies(platshift_bench platshift)
