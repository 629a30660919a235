# Checks that every tracked C++ source and header is formatted as the
# repository's .clang-format says: a file clang-format would change fails,
# with file, line and column. With -DFIX=ON it formats them in place instead
# (scripts/format), so the test and the fix read the same files with the same
# program.
#
#   cmake -DROOT=<repository root> [-DFIX=ON] -P cmake/CheckFormat.cmake
#
# The files are those git tracks under the folders the other structure checks
# read (cmake/SourceFiles.cmake); outside a git checkout, every such file.
# clang-format 14, Debian 12's, is the one scripts/setup installs: another
# version may break lines otherwise.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> [-DFIX=ON] -P CheckFormat.cmake")
endif()

find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found: scripts/setup installs it")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
tandro_source_files(_sources)

find_program(GIT git)
if(GIT AND EXISTS "${ROOT}/.git")
  execute_process(
    COMMAND "${GIT}" -C "${ROOT}" ls-files -- "*.cpp" "*.h"
    OUTPUT_VARIABLE _tracked
    RESULT_VARIABLE _result)
  if(_result EQUAL 0)
    string(REPLACE "\n" ";" _tracked "${_tracked}")
    set(_kept)
    foreach(_src IN LISTS _sources)
      if(_src IN_LIST _tracked)
        list(APPEND _kept "${_src}")
      endif()
    endforeach()
    set(_sources ${_kept})
  endif()
endif()
list(LENGTH _sources _count)

if(FIX)
  execute_process(
    COMMAND "${CLANG_FORMAT}" --style=file -i ${_sources}
    WORKING_DIRECTORY "${ROOT}"
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "clang-format failed (${_result})")
  endif()
  message(STATUS "formatted ${_count} files")
  return()
endif()

execute_process(
  COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror ${_sources}
  WORKING_DIRECTORY "${ROOT}"
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  # One line per place; the program also quotes the line and marks the column.
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted[^\n]*" _places "${_output}")
  set(_files)
  foreach(_place IN LISTS _places)
    message(NOTICE "${_place}")
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" _file "${_place}")
    list(APPEND _files "${_file}")
  endforeach()
  list(REMOVE_DUPLICATES _files)
  list(LENGTH _files _bad)
  if(_bad EQUAL 0)
    message(NOTICE "${_output}")
  endif()
  message(FATAL_ERROR "${_bad} of ${_count} files are not formatted as .clang-format says; scripts/format formats them")
endif()
message(STATUS "${_count} files are formatted as .clang-format says")
