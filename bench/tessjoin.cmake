# tessjoin: whole runs joining 64 tiles into an 8192 x 8192 mosaic, and the
# minimal road (tesssum, then three joins) on a 2048 x 2048 grid.
skyweave_benchmark(NAME tessjoin_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tessjoin_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS skyweave_synth)
# The runs start the built programs.
target_compile_definitions(tessjoin_bench PRIVATE
  TESSJOIN_PROGRAM="${CMAKE_BINARY_DIR}/bin/tessjoin" TESSSUM_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesssum")
add_dependencies(tessjoin_bench tessjoin tesssum)
