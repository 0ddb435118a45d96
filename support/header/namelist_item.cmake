# Pipeline namelist item parser: one "name = value" item of a module's
# namelist section into its name and value.
skyweave_support_family(NAME support_namelist
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/namelist_item.cpp
  TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/namelist_item_test.cpp)
