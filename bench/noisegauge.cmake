# noisegauge: the box grid with interpolation and S/N on a 2048 x 2048
# plane by estimator and trim, and the fast Sn against its definition.
skyweave_benchmark(NAME noisegauge_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/noisegauge_bench.cpp
  LIBS noisegauge_lib skyweave_synth)
