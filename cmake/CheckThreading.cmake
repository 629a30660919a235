# Checks the threading rule of docs/ARCHITECTURE.md: work that comes back
# from a thread pool continues on the main thread through
# `continueOnMainThread(future, context, fn)`, never through
# `future.then(context, fn)`, `future.onFailed(context, fn)` or
# `future.onCanceled(context, fn)`. On Qt 6.4 these read the context's guard
# on the pool thread and post to a plain pointer, a use after free when the
# context is destroyed meanwhile.
#
# A continuation with only a function, or a `.then(` with a launch policy
# first (`QtFuture::Launch::Sync`), passes. So does a context from the allow-list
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

# The first argument of the call whose argument list starts at `start`, and
# whether more arguments follow it.
function(first_argument code start out_argument out_more)
  expression_end("${code}" ${start} _i _end)
  math(EXPR _n "${_i} - ${start}")
  string(SUBSTRING "${code}" ${start} ${_n} _argument)
  string(REGEX REPLACE "[ \t\r\n]+" "" _argument "${_argument}")
  set(${out_argument} "${_argument}" PARENT_SCOPE)
  if(_end STREQUAL ",")
    set(${out_more} TRUE PARENT_SCOPE)
  else()
    set(${out_more} FALSE PARENT_SCOPE)
  endif()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/CodeText.cmake")
tandro_source_files(_sources)

set(_errors 0)
set(_continuations 0)
foreach(_src IN LISTS _sources)
  if(_src IN_LIST _exempt_files)
    continue()
  endif()
  file(READ "${ROOT}/${_src}" _text)
  if(NOT _text MATCHES "(\\.|->)[ \t]*(then|onFailed|onCanceled)[ \t]*\\(")
    continue()
  endif()
  code_only("${_text}" _code)
  # Every continuation spelled alike, `.then(`, so one scan finds them all.
  string(REGEX REPLACE "(\\.|->)[ \t]*(then|onFailed|onCanceled)[ \t]*\\(" ".then(" _code "${_code}")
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
    line_at("${_code}" ${_at} _line)
    message(SEND_ERROR "${_src}:${_line}: a continuation with the context ${_argument} continues on a context the pool thread may "
                       "see destroyed; use continueOnMainThread (TandroKit/Foundation/BlockingWork.h)")
    math(EXPR _errors "${_errors} + 1")
  endwhile()
endforeach()

if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} continuation(s) with a context; see Threads in docs/ARCHITECTURE.md")
endif()
message(STATUS "threading rule holds for ${_continuations} continuation(s)")
