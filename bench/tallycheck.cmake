# tallycheck: the summary of a 10^6-row three-band merged table.
skyweave_benchmark(NAME tallycheck_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tallycheck_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS skyweave_synth)
target_compile_definitions(tallycheck_bench PRIVATE
  TALLYCHECK_PROGRAM="${CMAKE_BINARY_DIR}/bin/tallycheck")
add_dependencies(tallycheck_bench tallycheck)
