# Build helpers shared by every folder of the project.

# Compile options for our own code: warnings on, IEEE arithmetic kept
# (never -ffast-math: the blank tests rely on NaN bit patterns).
add_library(skyweave_options INTERFACE)
target_compile_options(skyweave_options INTERFACE -Wall -Wextra)
if(SKYWEAVE_WERROR)
  target_compile_options(skyweave_options INTERFACE -Werror)
endif()
target_include_directories(skyweave_options INTERFACE ${PROJECT_SOURCE_DIR})
if(SKYWEAVE_SANITIZE)
  target_compile_options(skyweave_options INTERFACE
    -O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(skyweave_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz build: every object carries the engine's coverage hooks and the
# sanitizers, so a fuzz target sees into the libraries it calls.
if(SKYWEAVE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SKYWEAVE_FUZZ needs clang (scripts/fuzz.sh sets it up)")
  endif()
  target_compile_options(skyweave_options INTERFACE
    -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(skyweave_options INTERFACE -fsanitize=address,undefined)
endif()

# skyweave_support_family(NAME <name> SOURCES ... [LIBS ...] [TESTS ...])
# One family of the support library (support/polygon, libsrc/distort, ...).
# Its objects form a static library of its own (<name>), so a family builds
# and tests alone, and also go into the deliverable static library `support`.
# LIBS are other families or system libraries that this one calls.
function(skyweave_support_family)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;TESTS" ${ARGN})
  add_library(${ARG_NAME}_obj OBJECT ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME}_obj PUBLIC skyweave_options ${ARG_LIBS})
  add_library(${ARG_NAME} STATIC $<TARGET_OBJECTS:${ARG_NAME}_obj>)
  target_link_libraries(${ARG_NAME} PUBLIC skyweave_options ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY SKYWEAVE_SUPPORT_FAMILIES ${ARG_NAME})
  if(ARG_TESTS)
    skyweave_tests(NAME ${ARG_NAME}_tests SOURCES ${ARG_TESTS} LIBS ${ARG_NAME})
  endif()
endfunction()

# The static library `support`: the objects of every family defined so far.
function(skyweave_finish_support_library)
  get_property(families GLOBAL PROPERTY SKYWEAVE_SUPPORT_FAMILIES)
  if(NOT families)
    return()
  endif()
  set(objects "")
  foreach(f IN LISTS families)
    list(APPEND objects $<TARGET_OBJECTS:${f}_obj>)
  endforeach()
  add_library(support STATIC ${objects})
  target_link_libraries(support PUBLIC skyweave_options Skyweave::cfitsio
    Skyweave::wcstools Skyweave::umfpack m)
endfunction()

# skyweave_tests(NAME <target> SOURCES ... [LIBS ...])
# A GoogleTest executable registered with CTest. Tests find the built
# programs through SKYWEAVE_BIN_DIR and write only into temporary folders.
function(skyweave_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} skyweave_testsupport
    GTest::gtest GTest::gtest_main skyweave_options)
  set_target_properties(${ARG_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SKYWEAVE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;SKYWEAVE_HARNESS_DIR=${CMAKE_BINARY_DIR}/harness;SKYWEAVE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# skyweave_program(NAME <prog> MAIN <main.cpp> [SOURCES ...] [HOOKS ...] [LIBS ...] [TESTS ...])
# One program of the suite: its work lives in the library <prog>_lib, which
# its tests call in-process; <main.cpp> only starts it. Tests that run the
# program as a subprocess depend on it being built.
# HOOKS are the sources of functions that a library calls back into the
# program (a class-library tool's USAGE and CheckForUnknownArguments). An
# archive member that only a later library refers to is not picked by the
# linker, so they form an object library (<prog>_hooks) whose objects are
# linked into the program and its tests alike.
function(skyweave_program)
  cmake_parse_arguments(ARG "" "NAME;MAIN" "SOURCES;HOOKS;LIBS;TESTS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${ARG_NAME}_lib STATIC ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME}_lib PUBLIC skyweave_options ${ARG_LIBS})
    set(work ${ARG_NAME}_lib)
  else()
    set(work ${ARG_LIBS})
  endif()
  if(ARG_HOOKS)
    add_library(${ARG_NAME}_hooks OBJECT ${ARG_HOOKS})
    target_link_libraries(${ARG_NAME}_hooks PUBLIC ${work} skyweave_options)
    set(work ${ARG_NAME}_hooks ${work})
  endif()
  add_executable(${ARG_NAME} ${ARG_MAIN})
  target_link_libraries(${ARG_NAME} PRIVATE ${work} skyweave_options)
  # Shipped programs are installed and documented (docs/gen); the harness
  # programs under harness/ and test programs (a main under tests/) are neither.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/harness/" in_tools)
  string(FIND "${ARG_MAIN}" "tests/" test_main)
  if(NOT in_tools EQUAL 0 AND NOT test_main EQUAL 0)
    install(TARGETS ${ARG_NAME} RUNTIME DESTINATION bin)
    set_property(GLOBAL APPEND PROPERTY SKYWEAVE_PROGRAMS ${ARG_NAME})
    set_target_properties(${ARG_NAME} PROPERTIES SKYWEAVE_MAIN ${ARG_MAIN})
  endif()
  if(ARG_TESTS)
    skyweave_tests(NAME ${ARG_NAME}_tests SOURCES ${ARG_TESTS} LIBS ${work})
    add_dependencies(${ARG_NAME}_tests ${ARG_NAME})
  endif()
endfunction()

# skyweave_benchmark(NAME <target> SOURCES ... [LIBS ...])
# A Google Benchmark executable: built with everything, never run by CTest.
function(skyweave_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark skyweave_options)
  set_target_properties(${ARG_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
