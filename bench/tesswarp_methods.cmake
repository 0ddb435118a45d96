# tesswarp's regridding methods 2 to 5 and the relative pixel-area map:
# input pixels per second for the push methods (drizzle, grid and free-form
# sampling, forward cubic convolution), output pixels per second for the
# backward cubic convolution, pixels per second for the area map.
skyweave_benchmark(NAME tesswarp_methods_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesswarp_methods_bench.cpp
  LIBS tesswarp_methods)
