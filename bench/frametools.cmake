# The frame tools' one benchmark program: each frame tool links its library
# here on a line of its own and adds its cases to frametools_bench.cpp.
skyweave_benchmark(NAME frametools_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frametools_bench.cpp
  LIBS skyweave_synth)
target_link_libraries(frametools_bench PRIVATE cellspan_lib)
target_link_libraries(frametools_bench PRIVATE dualveil_lib)
# framesave's and dualveil's whole runs start the built programs.
target_sources(frametools_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp)
target_compile_definitions(frametools_bench PRIVATE
  DUALVEIL_PROGRAM="${CMAKE_BINARY_DIR}/bin/dualveil" FRAMESAVE_PROGRAM="${CMAKE_BINARY_DIR}/bin/framesave")
add_dependencies(frametools_bench dualveil framesave)
