# The target `programs`: every program of the suite and of the harness, the
# files they read at run time and the deliverable libraries, without the
# tests, benchmarks and fuzz targets. The main job builds it; a later full
# build of the same folder then compiles only what the tests add.
add_custom_target(programs)

# The targets of a folder and of every folder below it.
function(skyweave_folder_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    skyweave_folder_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Programs land in the default runtime folder or a folder of their own;
# tests, benchmarks and fuzz targets in these.
set(SKYWEAVE_NOT_PROGRAM_DIRS ${CMAKE_BINARY_DIR}/tests ${CMAKE_BINARY_DIR}/bench
  ${CMAKE_BINARY_DIR}/fuzz)

function(skyweave_collect_programs)
  skyweave_folder_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} RUNTIME_OUTPUT_DIRECTORY)
    get_target_property(not_in_all ${t} EXCLUDE_FROM_ALL)
    if(type STREQUAL "EXECUTABLE" AND NOT dir IN_LIST SKYWEAVE_NOT_PROGRAM_DIRS)
      add_dependencies(programs ${t})
    elseif(type STREQUAL "UTILITY" AND NOT not_in_all AND NOT t STREQUAL "programs")
      add_dependencies(programs ${t})
    endif()
  endforeach()
  # The support library and its families, which a program may not link yet.
  get_property(families GLOBAL PROPERTY SKYWEAVE_SUPPORT_FAMILIES)
  foreach(library IN LISTS families ITEMS support)
    if(TARGET ${library})
      add_dependencies(programs ${library})
    endif()
  endforeach()
endfunction()

# Once every folder has defined its targets.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL skyweave_collect_programs)
