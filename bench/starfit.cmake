# starfit: PRF lookups by detector position, the loading of a PRF table,
# and the evaluation of a trial solution.
skyweave_benchmark(NAME starfit_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/starfit_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/starfit_model_bench.cpp
          ${CMAKE_SOURCE_DIR}/starfit/tests/model_fixtures.cpp
  LIBS starfit_lib skyweave_synth)
