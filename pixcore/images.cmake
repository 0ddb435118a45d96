# Numeric utilities, chains, the typed pixel buffer, FITS images and masks.
target_sources(pixcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/utilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fits_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fits_output_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/float_input_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/masks.cpp)
target_link_libraries(pixcore PUBLIC support_polygon)

skyweave_tests(NAME pixcore_images_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/utilities_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/statistics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/chains_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pixel_buffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fits_image_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fits_output_image_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/float_input_image_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/masks_test.cpp
  LIBS pixcore)
