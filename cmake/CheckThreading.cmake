# Checks the threading rule of docs/ARCHITECTURE.md: work that comes back
# from a thread pool continues on the main thread through
# `continueOnMainThread(future, context, fn)`, never through
# `future.then(context, fn)`. On Qt 6.4 the latter reads the context's guard
# on the pool thread and posts to a plain pointer, a use after free when the
# context is destroyed meanwhile.
#
# A `.then(` with only a function, or with a launch policy first
# (`QtFuture::Launch::Sync`), passes. So does a context from the allow-list
# below: the application object outlives the pools' work. Comments and
# string literals (scripts for the page) are not looked at.
#
#   cmake -DROOT=<repository root> -P cmake/CheckThreading.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> -P CheckThreading.cmake")
endif()

# Contexts that may stay: the application object.
set(_allowed_contexts "QCoreApplication::instance()" "qApp")
# The helper itself, and the tests that pin down what the pools' futures do
# with Qt's own continuations.
set(_exempt_files
  "TandroKit/Foundation/BlockingWork.h"
  "tests/TandroKit/Foundation/BlockingWorkTests.cpp")

# `text` with its comments and string and character literals blanked out;
# newlines are kept, so offsets still give the right line.
function(code_only text out)
  set(_rest "${text}")
  set(_code "")
  while(NOT _rest STREQUAL "")
    string(REGEX MATCH "^[^\"'/]+" _plain "${_rest}")
    if(NOT _plain STREQUAL "")
      string(LENGTH "${_plain}" _n)
      string(APPEND _code "${_plain}")
      string(SUBSTRING "${_rest}" ${_n} -1 _rest)
      continue()
    endif()
    string(SUBSTRING "${_rest}" 0 2 _two)
    string(SUBSTRING "${_rest}" 0 1 _one)
    set(_skipped "")
    if(_two STREQUAL "//")
      string(FIND "${_rest}" "\n" _end)
      if(_end EQUAL -1)
        string(LENGTH "${_rest}" _end)
      endif()
    elseif(_two STREQUAL "/*")
      string(FIND "${_rest}" "*/" _end)
      if(_end EQUAL -1)
        string(LENGTH "${_rest}" _end)
      else()
        math(EXPR _end "${_end} + 2")
      endif()
    elseif(_one STREQUAL "/")
      set(_end 0)
      string(APPEND _code "/")
      string(SUBSTRING "${_rest}" 1 -1 _rest)
      continue()
    elseif(_one STREQUAL "\"" AND _code MATCHES "R$")
      # A raw string: R"delimiter( ... )delimiter"
      string(REGEX MATCH "^\"([^(]*)\\(" _open "${_rest}")
      set(_close ")${CMAKE_MATCH_1}\"")
      string(FIND "${_rest}" "${_close}" _end)
      if(_end EQUAL -1)
        string(LENGTH "${_rest}" _end)
      else()
        string(LENGTH "${_close}" _length)
        math(EXPR _end "${_end} + ${_length}")
      endif()
      string(APPEND _code "\"\"")
    elseif(_one STREQUAL "\"")
      string(REGEX MATCH "^\"([^\"\\\\\n]|\\\\.)*\"" _literal "${_rest}")
      string(LENGTH "${_literal}" _end)
      if(_end EQUAL 0)
        set(_end 1)
      endif()
      string(APPEND _code "\"\"")
    else() # '
      string(REGEX MATCH "^'([^'\\\\\n]|\\\\.)*'" _literal "${_rest}")
      string(LENGTH "${_literal}" _end)
      if(_end EQUAL 0) # a digit separator
        set(_end 1)
      endif()
      string(APPEND _code "''")
    endif()
    string(SUBSTRING "${_rest}" 0 ${_end} _skipped)
    string(REGEX REPLACE "[^\n]" "" _lines "${_skipped}")
    string(APPEND _code "${_lines}")
    string(SUBSTRING "${_rest}" ${_end} -1 _rest)
  endwhile()
  set(${out} "${_code}" PARENT_SCOPE)
endfunction()

# The first argument of the call whose argument list starts at `start`, and
# whether more arguments follow it.
function(first_argument code start out_argument out_more)
  string(LENGTH "${code}" _length)
  set(_depth 0)
  set(_i ${start})
  set(_more FALSE)
  while(_i LESS _length)
    string(SUBSTRING "${code}" ${_i} 1 _c)
    if(_c STREQUAL "(" OR _c STREQUAL "[" OR _c STREQUAL "{")
      math(EXPR _depth "${_depth} + 1")
    elseif(_c STREQUAL ")" OR _c STREQUAL "]" OR _c STREQUAL "}")
      if(_depth EQUAL 0)
        break()
      endif()
      math(EXPR _depth "${_depth} - 1")
    elseif(_c STREQUAL "," AND _depth EQUAL 0)
      set(_more TRUE)
      break()
    endif()
    math(EXPR _i "${_i} + 1")
  endwhile()
  math(EXPR _n "${_i} - ${start}")
  string(SUBSTRING "${code}" ${start} ${_n} _argument)
  string(REGEX REPLACE "[ \t\r\n]+" "" _argument "${_argument}")
  set(${out_argument} "${_argument}" PARENT_SCOPE)
  set(${out_more} ${_more} PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
tandro_source_files(_sources)

set(_errors 0)
set(_continuations 0)
foreach(_src IN LISTS _sources)
  if(_src IN_LIST _exempt_files)
    continue()
  endif()
  file(READ "${ROOT}/${_src}" _text)
  if(NOT _text MATCHES "(\\.|->)[ \t]*then[ \t]*\\(")
    continue()
  endif()
  code_only("${_text}" _code)
  string(REGEX REPLACE "(\\.|->)[ \t]*then[ \t]*\\(" ".then(" _code "${_code}")
  set(_from 0)
  while(TRUE)
    string(SUBSTRING "${_code}" ${_from} -1 _tail)
    string(FIND "${_tail}" ".then(" _at)
    if(_at EQUAL -1)
      break()
    endif()
    math(EXPR _at "${_from} + ${_at}")
    math(EXPR _from "${_at} + 6")
    math(EXPR _continuations "${_continuations} + 1")
    first_argument("${_code}" ${_from} _argument _more)
    if(NOT _more OR _argument MATCHES "^QtFuture::Launch::" OR _argument IN_LIST _allowed_contexts)
      continue()
    endif()
    string(SUBSTRING "${_code}" 0 ${_at} _before)
    string(REGEX REPLACE "[^\n]" "" _newlines "${_before}")
    string(LENGTH "${_newlines}" _line)
    math(EXPR _line "${_line} + 1")
    message(SEND_ERROR "${_src}:${_line}: .then(${_argument}, ...) continues on a context the pool thread may "
                       "see destroyed; use continueOnMainThread (TandroKit/Foundation/BlockingWork.h)")
    math(EXPR _errors "${_errors} + 1")
  endwhile()
endforeach()

if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} continuation(s) with a context; see Threads in docs/ARCHITECTURE.md")
endif()
message(STATUS "threading rule holds for ${_continuations} continuation(s)")
