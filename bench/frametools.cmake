# The frame tools' one benchmark program: each frame tool links its library
# here on a line of its own and adds its cases to frametools_bench.cpp.
skyweave_benchmark(NAME frametools_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frametools_bench.cpp
  LIBS skyweave_synth)
target_link_libraries(frametools_bench PRIVATE hitcount_lib)
target_link_libraries(frametools_bench PRIVATE glitchscan_lib)
# framecalc: the word loops on in-memory frames; whole runs start the built
# program (beside an astropy loop doing the same work).
target_link_libraries(frametools_bench PRIVATE framecalc_lib)
target_sources(frametools_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp)
target_compile_definitions(frametools_bench PRIVATE
  FRAMECALC_PROGRAM="${CMAKE_BINARY_DIR}/bin/framecalc"
  FRAMECALC_ASTROPY_LOOP="${CMAKE_CURRENT_LIST_DIR}/framecalc_astropy_loop.py")
add_dependencies(frametools_bench framecalc)
target_link_libraries(frametools_bench PRIVATE hitscan_lib)
target_link_libraries(frametools_bench PRIVATE cellmend_lib)
target_link_libraries(frametools_bench PRIVATE depthclip_lib)
# flat: the median and trimmed-average rules on an in-memory stack; whole
# runs start the built program.
target_link_libraries(frametools_bench PRIVATE flat_lib)
target_compile_definitions(frametools_bench PRIVATE FLAT_PROGRAM="${CMAKE_BINARY_DIR}/bin/flat")
add_dependencies(frametools_bench flat)
target_link_libraries(frametools_bench PRIVATE cellspan_lib)
target_link_libraries(frametools_bench PRIVATE hitflag_lib)
target_link_libraries(frametools_bench PRIVATE dualveil_lib)
# framesave's and dualveil's whole runs start the built programs.
target_compile_definitions(frametools_bench PRIVATE
  DUALVEIL_PROGRAM="${CMAKE_BINARY_DIR}/bin/dualveil" FRAMESAVE_PROGRAM="${CMAKE_BINARY_DIR}/bin/framesave")
add_dependencies(frametools_bench dualveil framesave)
