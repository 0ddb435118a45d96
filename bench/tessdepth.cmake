# tessdepth: whole runs on the 2048 x 2048, depth-10 set beside tesssum
# without uncertainties on the same set and tiling.
skyweave_benchmark(NAME tessdepth_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tessdepth_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS skyweave_synth)
# The whole runs start the built programs.
target_compile_definitions(tessdepth_bench PRIVATE
  TESSDEPTH_PROGRAM="${CMAKE_BINARY_DIR}/bin/tessdepth" TESSSUM_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesssum")
add_dependencies(tessdepth_bench tessdepth tesssum)
