# idlookup: finding the last row of a 10^6-row band-merged table.
skyweave_benchmark(NAME idlookup_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/idlookup_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS skyweave_synth)
target_compile_definitions(idlookup_bench PRIVATE
  IDLOOKUP_PROGRAM="${CMAKE_BINARY_DIR}/bin/idlookup")
add_dependencies(idlookup_bench idlookup)
