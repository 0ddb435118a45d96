# tessveto: whole runs with masks alone on 256 x 256 frames, and the
# coverage under a 512 x 512 map built from 16 coverage tiles.
skyweave_benchmark(NAME tessveto_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tessveto_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS tessveto_lib skyweave_synth Skyweave::cfitsio)
# The whole runs start the built program.
target_compile_definitions(tessveto_bench PRIVATE
  TESSVETO_PROGRAM="${CMAKE_BINARY_DIR}/bin/tessveto")
add_dependencies(tessveto_bench tessveto)
