# tesspaircull: the thinning of one tile from in-memory images, and whole
# runs on the deviation images of a 2048 x 2048 grid at depth 10 next to
# CFITSIO reading and writing the same images.
skyweave_benchmark(NAME tesspaircull_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesspaircull_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS tesspaircull_lib skyweave_synth Skyweave::cfitsio)
# The whole runs start the built programs.
target_compile_definitions(tesspaircull_bench PRIVATE
  TESSCULL_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesscull"
  TESSPAIRCULL_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesspaircull")
add_dependencies(tesspaircull_bench tesscull tesspaircull)
