# starfit: PRF lookups by detector position, the loading of a PRF table,
# the evaluation of a trial solution and the search of one detection; its
# whole runs (the program's code in a forked child, with its set-up hooks).
skyweave_benchmark(NAME starfit_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starfit_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/starfit_model_bench.cpp
          ${CMAKE_CURRENT_LIST_DIR}/starfit_run_bench.cpp
          ${CMAKE_SOURCE_DIR}/starfit/tests/model_fixtures.cpp
          ${CMAKE_SOURCE_DIR}/starfit/tests/fit_harness.cpp
  LIBS starfit_hooks starfit_lib skyweave_synth pixcore_ancillary)
