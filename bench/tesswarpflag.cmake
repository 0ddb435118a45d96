# tesswarpflag: do_interp_mask of one bit mask onto its frame box.
skyweave_benchmark(NAME tesswarpflag_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesswarpflag_bench.cpp
  LIBS tesswarpflag_lib reproject_twins skyweave_synth)
