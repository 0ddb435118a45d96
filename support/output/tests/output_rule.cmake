# The output rule as the built programs follow it: a library preloaded
# into their runs that records flushes, renames and threads (and can end a
# run between two outputs), a probe program that links only the writer's
# core, and the tests that run both.

# Plain C without skyweave_options: no sanitizer runtime of its own, so it
# preloads into the normal and the sanitizer build alike.
add_library(output_sync_trace MODULE ${CMAKE_CURRENT_LIST_DIR}/sync_trace_shim.c)
target_compile_options(output_sync_trace PRIVATE -Wall -Wextra
  $<$<BOOL:${SKYWEAVE_WERROR}>:-Werror>)
target_link_libraries(output_sync_trace PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(output_sync_trace PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

add_executable(output_core_probe ${CMAKE_CURRENT_LIST_DIR}/output_core_probe.cpp)
target_link_libraries(output_core_probe PRIVATE support_output_core support_lines)
set_target_properties(output_core_probe PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

skyweave_tests(NAME output_rule_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_rule_test.cpp
          ${PROJECT_SOURCE_DIR}/pointing/aimtune/tests/aimtune_fixture.cpp
  LIBS source_convert_fixtures)
target_compile_definitions(output_rule_e2e_tests PRIVATE
  SYNC_TRACE_SHIM="$<TARGET_FILE:output_sync_trace>"
  OUTPUT_CORE_PROBE="$<TARGET_FILE:output_core_probe>")
add_dependencies(output_rule_e2e_tests output_sync_trace output_core_probe
  tesswarp tesspaircull offsetpeel aimtune planetosky)
