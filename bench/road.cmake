# The rejection road as the main job runs it (tesswarp, tesscull,
# tesspaircull, tessdepth and tessjoin for the depth map, tessveto,
# tessback, tesssum, tessjoin) on 16 SIP frames of 256 x 256 over refgrid's grid
# (780 x 780), with the processor and wall time of every program.
skyweave_benchmark(NAME road_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS skyweave_synth)
# The programs of this build; SKYWEAVE_ROAD_BIN names another build's.
target_compile_definitions(road_bench PRIVATE ROAD_PROGRAMS="${CMAKE_BINARY_DIR}/bin")
add_dependencies(road_bench tesswarp tesscull tesspaircull tessdepth tessjoin tessveto tessback
  tesssum refgrid)
