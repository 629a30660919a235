# With Ninja, moc reruns only when a header it saw before changed: a header
# added to a globbed folder of an existing build would never be moc'ed. When
# a target's file list changes, drop its autogen stamp so moc looks again.
function(tandro_refresh_autogen target)
  get_target_property(_sources ${target} SOURCES)
  string(SHA1 _hash "${_sources}")
  set(_record "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.sources-hash")
  set(_previous "")
  if(EXISTS "${_record}")
    file(READ "${_record}" _previous)
  endif()
  if(NOT _previous STREQUAL _hash)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    file(WRITE "${_record}" "${_hash}")
  endif()
endfunction()

# Shared settings for every target of the project.
function(tandro_target_defaults target)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  tandro_refresh_autogen(${target})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(TANDRO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Collects the C++ sources of the given folders and all their subfolders, so a
# file added anywhere below a deliverable's folder is built without a build
# edit. EXCLUDE names subfolders that belong to another target.
function(tandro_collect_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(_all)
  foreach(_dir IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${_dir}/*.cpp" "${_dir}/*.h")
    list(APPEND _all ${_sources})
  endforeach()
  foreach(_skip IN LISTS ARG_EXCLUDE)
    list(FILTER _all EXCLUDE REGEX "^${_skip}/")
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# A shared library of the project, installed beside the programs.
function(tandro_add_shared_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  tandro_collect_sources(_all ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  add_library(${target} SHARED ${_all})
  tandro_target_defaults(${target})
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ${target} LIBRARY DESTINATION ${TANDRO_INSTALL_LIBDIR} NAMELINK_SKIP)
endfunction()

function(tandro_add_program target)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  tandro_collect_sources(_all ${ARG_DIRS})
  add_executable(${target} ${_all})
  tandro_target_defaults(${target})
  install(TARGETS ${target} RUNTIME DESTINATION ${TANDRO_INSTALL_LIBDIR})
endfunction()
