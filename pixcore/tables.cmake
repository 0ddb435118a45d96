# Table classes, images stored as tables and images by file extension.
target_sources(pixcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/table_column.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_dispatch.cpp)
target_link_libraries(pixcore PUBLIC support_table)

skyweave_tests(NAME pixcore_tables_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/table_output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/table_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/table_roundtrip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/table_image_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/image_dispatch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/output_files_test.cpp
  LIBS pixcore)
