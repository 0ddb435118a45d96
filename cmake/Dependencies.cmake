# System packages only (see scripts/setup-deps.sh); nothing is vendored.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CFITSIO REQUIRED IMPORTED_TARGET cfitsio)

# WCSTools' libwcs ships no pkg-config file. Its headers live under
# wcstools/; the library is libwcstools (libwcs is another WCS library).
find_path(WCSTOOLS_INCLUDE_DIR wcstools/wcs.h REQUIRED)
find_library(WCSTOOLS_LIBRARY wcstools REQUIRED)
add_library(Skyweave::wcstools UNKNOWN IMPORTED)
set_target_properties(Skyweave::wcstools PROPERTIES
  IMPORTED_LOCATION ${WCSTOOLS_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${WCSTOOLS_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES m)

find_path(UMFPACK_INCLUDE_DIR umfpack.h PATH_SUFFIXES suitesparse REQUIRED)
find_library(UMFPACK_LIBRARY umfpack REQUIRED)
add_library(Skyweave::umfpack UNKNOWN IMPORTED)
set_target_properties(Skyweave::umfpack PROPERTIES
  IMPORTED_LOCATION ${UMFPACK_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${UMFPACK_INCLUDE_DIR})

add_library(Skyweave::cfitsio ALIAS PkgConfig::CFITSIO)

find_package(GTest REQUIRED)
include(GoogleTest)
if(SKYWEAVE_BENCH)
  find_package(benchmark REQUIRED)
endif()
