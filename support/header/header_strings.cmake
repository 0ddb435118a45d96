# Header-string utilities: keyword values read from and replaced in a FITS
# header held as one string of 80-character cards, and the pointing
# redefinitions built on them.
skyweave_support_family(NAME support_header
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/header_strings.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/redefine_pointing.cpp
  TESTS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/header_strings_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/header_strings_pointing_test.cpp)
