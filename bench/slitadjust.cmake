# slitadjust: the correction lookup, and the whole run on a 10^6-row
# spectrum beside the table library alone doing the same table work.
skyweave_benchmark(NAME slitadjust_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/slitadjust_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS slitadjust_lib skyweave_synth)
target_compile_definitions(slitadjust_bench PRIVATE
  SLITADJUST_PROGRAM="${CMAKE_BINARY_DIR}/bin/slitadjust")
add_dependencies(slitadjust_bench slitadjust)
