# seamlevel: the pair measurement on in-memory overlaps, the dense and the
# sparse solution of a dither grid's normal matrix, and whole runs on 1000
# regridded frames; the error step's inversion of the bordered matrix, and
# a whole offsetpeel run over 1000 images next to copying them with CFITSIO.
skyweave_benchmark(NAME seamlevel_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/seamlevel_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_cost.cpp
  LIBS seamlevel_lib levelcheck_lib skyweave_synth support_solver Skyweave::umfpack
       Skyweave::cfitsio)
target_compile_definitions(seamlevel_bench PRIVATE
  SEAMLEVEL_PROGRAM="${CMAKE_BINARY_DIR}/bin/seamlevel"
  REFGRID_PROGRAM="${CMAKE_BINARY_DIR}/bin/refgrid"
  TESSWARP_PROGRAM="${CMAKE_BINARY_DIR}/bin/tesswarp"
  OFFSETPEEL_PROGRAM="${CMAKE_BINARY_DIR}/bin/offsetpeel")
add_dependencies(seamlevel_bench seamlevel refgrid tesswarp offsetpeel)
