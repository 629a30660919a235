# Checks that the repository paths and the names of our types the maps name
# still exist, so a move or a rename cannot leave the map pointing at
# nothing. Both are code spans (`...`) outside fenced blocks.
#
# A path is a span that
#   - starts with one of the project's top folders and a slash
#     (`tandro/Windows/`, `tandro/App/main.cpp`, `cmake/CheckIncludes.cmake`):
#     it must be a file or folder, or the stem of files (`tandro/Document/DocumentArea`
#     for DocumentArea.h/.cpp); a trailing slash asks for a folder;
#   - or names a file by an extension the project's files have, without its
#     top folder (`ViewerFakes.h`, `render/mermaid.js`): some file under the
#     top folders must end with it;
#   - or is an include line (`#include "TandroKit/Files/PathKey.h"`).
# Skipped: spans with placeholders (`<name>`, `*`, `{...}`, `...`, `$VAR`) or
# spaces, and build outputs (`build/...`). A folder written as
# `tandro/Menus/` (to come) may be missing until it is made; once it exists,
# the mark has to go.
#
# A lowerCamel span (`withBlockingWork`, `continueOnMainThread()`,
# `toldByWholeRead`) must be a word of the code (C++, the page's scripts, the
# build).
#
# A name is a span that is an UpperCamelCase identifier, maybe scoped, maybe
# called (`DocumentArea`, `Alert::make`, `TandroKitResources::viewerDirectory()`).
# Its first part must be a type, namespace or function the sources define,
# a target of the build, or the stem of a file or the name of a folder of the
# project (`FileNameCoding`, `Menus`); each scoped part after it must be a
# word of the files that define the first. Names that are not ours (Qt's,
# the browser's) are listed just below with the reason.
#
#   cmake -DROOT=<repository root> [-DDOCS=<doc>,<doc>] [-DPLANTED=ON] -P cmake/CheckDocPaths.cmake
#
# -DPLANTED=ON: the tree is one of tests/structure/PlantedForms.cmake, which
# the list of names that are not ours does not fit.
#
# The maps read by default: docs/ARCHITECTURE.md and the two folder maps,
# tandro/Windows/README.md and TandroKit/Resources/viewer/README.md.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> [-DDOCS=<doc>,...] -P CheckDocPaths.cmake")
endif()
if(NOT DOCS)
  set(DOCS docs/ARCHITECTURE.md,tandro/Windows/README.md,TandroKit/Resources/viewer/README.md)
endif()
string(REPLACE "," ";" DOCS "${DOCS}")

# Spans that name what is not ours, each group with its reason: a regular
# expression for a whole span or for a name's first part. An entry that no
# span matches any more fails, so the list stays true.
set(_not_ours
  # Qt's classes and namespace, which the code is built on.
  "Q[A-Z][A-Za-z]*"
  # GoogleTest's fixture function, D-Bus's own method of the bus, the
  # browser's observer the page uses.
  SetUp GetConnectionCredentials IntersectionObserver
  # The page's bundle, which the build writes.
  "viewer\\.js" "pdf\\.worker\\.js")

if(PLANTED) # a planted tree of the checks' own test: none of these is there
  set(_not_ours)
endif()

set(_roots TandroKit TandroPDFProbe TandroRenderKit TandroQuickLook TandroCLI tandro-cli tandro-link-helper tandro tests bench cmake
    scripts docs packaging)
list(JOIN _roots "|" _roots_alternation)

set(_files)
foreach(_r IN LISTS _roots)
  file(GLOB_RECURSE _found RELATIVE "${ROOT}" "${ROOT}/${_r}/*")
  list(APPEND _files ${_found})
endforeach()
list(FILTER _files EXCLUDE REGEX "/node_modules/")

set(_identifier "[A-Za-z_][A-Za-z0-9_]*")

# The extensions the project's files have: a span ending in one names a
# file. Each file's stem and folders are names the maps may use.
set(_extensions)
foreach(_f IN LISTS _files)
  if(_f MATCHES "/[^/.][^/]*\\.([A-Za-z0-9]+)$")
    list(APPEND _extensions "${CMAKE_MATCH_1}")
  endif()
  if(_f MATCHES "(^|/)(${_identifier})\\.[^/]*$")
    list(APPEND _defined_${CMAKE_MATCH_2} "${_f}")
  endif()
  string(REGEX MATCHALL "[^/]+/" _folders "${_f}")
  foreach(_folder IN LISTS _folders)
    string(REPLACE "/" "" _folder "${_folder}")
    set(_folder_${_folder} TRUE)
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _extensions)

# Where each name is defined: the C++ of the deliverables, tests and
# benchmarks (`class`, `struct`, `union`, `enum` with a body, `namespace`,
# `using ... =`, an UpperCamelCase function after its type, a test suite),
# the page's scripts (`class`, `function`, `const`, `let`, `var`) and the
# build's targets. Line comments are left out (a stale name in prose followed by a
# parenthesis would read as a function); the rest is read as it is.
string(ASCII 31 _semicolon)
set(_type "(class|struct|union|enum)[ \t\n]+((class|struct)[ \t\n]+)?${_identifier}[ \t\n]*(final[ \t\n]*)?(:[^${_semicolon}{}()]*)?{")
set(_namespace "namespace[ \t\n]+${_identifier}(::${_identifier})*[ \t\n]*{")
set(_alias "using[ \t]+${_identifier}[ \t]*=")
set(_function "[A-Za-z0-9_>&*]+[ \t]+[A-Z][A-Za-z0-9_]*[ \t]*\\(")
# Words before `Name(` that make it a call, not a definition.
set(_call "^(new|return|emit|throw|else|case|delete|co_return|co_await|sizeof|decltype)$")
set(_script "(class|function\\*?|const|let|var)[ \t]+[A-Z][A-Za-z0-9_]*")
set(_target "(add_library|add_executable|tandro_add_[a-z_]+)\\([A-Za-z0-9_]+")
# A GoogleTest suite, named where ctest -R would take it.
set(_suite "TEST(_F|_P)?\\([A-Za-z0-9_]+,")
set(_code_files ${_files})
list(FILTER _code_files INCLUDE REGEX "(\\.(h|cpp|js|mjs)|/CMakeLists\\.txt)$")
foreach(_f IN LISTS _code_files)
  file(READ "${ROOT}/${_f}" _text)
  # No `;` and no brackets: the matches are list elements.
  string(REPLACE ";" "${_semicolon}" _text "${_text}")
  string(REGEX REPLACE "[][]" " " _text "${_text}")
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  set(_names)
  if(_f MATCHES "CMakeLists\\.txt$")
    string(REGEX MATCHALL "${_target}" _names "${_text}")
    list(TRANSFORM _names REPLACE "^.*\\(" "")
  elseif(_f MATCHES "js$")
    string(REGEX MATCHALL "${_script}" _names "${_text}")
    list(TRANSFORM _names REPLACE "^.*[ \t]" "")
  else()
    string(REGEX MATCHALL "${_type}|${_namespace}|${_alias}|${_function}|${_suite}" _found "${_text}")
    foreach(_d IN LISTS _found)
      if(_d MATCHES "^(.*[^ \t])[ \t]+(${_identifier})[ \t]*\\($")
        if(NOT CMAKE_MATCH_1 MATCHES "${_call}")
          list(APPEND _names "${CMAKE_MATCH_2}")
        endif()
      elseif(_d MATCHES "^TEST(_F|_P)?\\((${_identifier}),$")
        list(APPEND _names "${CMAKE_MATCH_2}")
      elseif(_d MATCHES "^using[ \t]+(${_identifier})")
        list(APPEND _names "${CMAKE_MATCH_1}")
      elseif(_d MATCHES "^namespace[ \t\n]+([A-Za-z0-9_:]+)")
        string(REPLACE "::" ";" _parts "${CMAKE_MATCH_1}")
        list(APPEND _names ${_parts})
      elseif(_d MATCHES "^(class|struct|union|enum)[ \t\n]+((class|struct)[ \t\n]+)?(${_identifier})")
        list(APPEND _names "${CMAKE_MATCH_4}")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES _names)
  foreach(_n IN LISTS _names)
    list(APPEND _defined_${_n} "${_f}")
  endforeach()
  # The lowerCamel words, for the maps' lowerCamel names.
  string(REGEX MATCHALL "[a-z][a-z0-9]*[A-Z][A-Za-z0-9_]*" _words "${_text}")
  list(REMOVE_DUPLICATES _words)
  foreach(_w IN LISTS _words)
    set(_word_${_w} TRUE)
  endforeach()
endforeach()

function(regex_escape text out)
  string(REGEX REPLACE "([][.+*?^$(){}|\\\\])" "\\\\\\1" _escaped "${text}")
  set(${out} "${_escaped}" PARENT_SCOPE)
endfunction()

# Whether `path` (relative to the root) exists: a file, a folder, or the stem
# of files; with a trailing slash only a folder.
function(repository_path_exists path out)
  set(_exists FALSE)
  if(path MATCHES "/$")
    if(IS_DIRECTORY "${ROOT}/${path}")
      set(_exists TRUE)
    endif()
  elseif(EXISTS "${ROOT}/${path}")
    set(_exists TRUE)
  else()
    file(GLOB _stem_files "${ROOT}/${path}.*")
    if(_stem_files)
      set(_exists TRUE)
    endif()
  endif()
  set(${out} ${_exists} PARENT_SCOPE)
endfunction()

# Whether `name` (`Type`, `Type::member::...`) is ours: its first part
# defined or a folder's name, each part after it a word of the files that
# define the first. `what` says what is missing.
function(name_exists name out what)
  string(REPLACE "::" ";" _parts "${name}")
  list(POP_FRONT _parts _first)
  set(_exists FALSE)
  set(_what "names no type, function, target, file or folder of the project")
  if(DEFINED _defined_${_first})
    set(_exists TRUE)
  elseif(_folder_${_first} AND NOT _parts)
    set(_exists TRUE)
  endif()
  if(_exists AND _parts)
    set(_text "")
    foreach(_f IN LISTS _defined_${_first})
      file(READ "${ROOT}/${_f}" _t)
      string(APPEND _text " ${_t} ")
    endforeach()
    foreach(_p IN LISTS _parts)
      if(NOT _text MATCHES "[^A-Za-z0-9_]${_p}[^A-Za-z0-9_]")
        set(_exists FALSE)
        set(_what "names nothing: `${_p}` is not in the files that define `${_first}`")
      endif()
    endforeach()
  endif()
  set(${out} ${_exists} PARENT_SCOPE)
  set(${what} "${_what}" PARENT_SCOPE)
endfunction()

set(_errors 0)
# The spans of every doc: where, what, and whether marked "(to come)".
set(_where)
set(_spans)
set(_marks)
set(_promised)
foreach(_doc IN LISTS DOCS)
  if(NOT EXISTS "${ROOT}/${_doc}")
    message(NOTICE "${_doc}: no such file")
    math(EXPR _errors "${_errors} + 1")
    continue()
  endif()
  file(READ "${ROOT}/${_doc}" _text)
  # One list element per line: characters that would split or join list
  # elements are never part of a path or a name.
  string(REPLACE "\\" "/" _text "${_text}")
  string(REPLACE ";" "," _text "${_text}")
  string(REPLACE "[" "(" _text "${_text}")
  string(REPLACE "]" ")" _text "${_text}")
  string(REPLACE "\r" "" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_number 0)
  set(_in_fence FALSE)
  set(_carry "")
  foreach(_line IN LISTS _lines)
    math(EXPR _number "${_number} + 1")
    if(_line MATCHES "^[ \t]*```")
      if(_in_fence)
        set(_in_fence FALSE)
      else()
        set(_in_fence TRUE)
      endif()
      continue()
    endif()
    if(_in_fence)
      continue()
    endif()
    # A code span broken over two lines is read as one, at its first line.
    if(_carry STREQUAL "")
      set(_at ${_number})
    else()
      set(_line "${_carry} ${_line}")
      set(_carry "")
    endif()
    string(REGEX REPLACE "[^`]" "" _ticks "${_line}")
    string(LENGTH "${_ticks}" _tick_count)
    math(EXPR _odd "${_tick_count} % 2")
    if(_odd)
      set(_carry "${_line}")
      continue()
    endif()
    string(REGEX MATCHALL "`[^`]+`( \\(to come\\))?" _found "${_line}")
    foreach(_span IN LISTS _found)
      if(_span MATCHES "^`([^`]+)` \\(to come\\)$")
        list(APPEND _promised "${CMAKE_MATCH_1}")
        set(_span "${CMAKE_MATCH_1}")
        list(APPEND _marks 1)
      else()
        string(REGEX REPLACE "^`(.*)`$" "\\1" _span "${_span}")
        list(APPEND _marks 0)
      endif()
      list(APPEND _where "${_doc}:${_at}")
      list(APPEND _spans "${_span}")
    endforeach()
  endforeach()
endforeach()

# Reports a span that exists but is marked "(to come)", or is missing and
# not promised anywhere.
macro(report_span exists what)
  if(_marked AND ${exists})
    message(NOTICE "${_at}: `${_span}` exists now: drop its \"(to come)\"")
    math(EXPR _errors "${_errors} + 1")
  elseif(NOT ${exists} AND NOT _span IN_LIST _promised)
    message(NOTICE "${_at}: `${_span}` ${what}")
    math(EXPR _errors "${_errors} + 1")
  endif()
endmacro()

set(_checked_paths 0)
set(_checked_names 0)
set(_not_ours_seen)
if(_spans)
  foreach(_span _at _marked IN ZIP_LISTS _spans _where _marks)
    if(_span MATCHES "^#[ \t]*include[ \t]*\"([^\"]+)\"$")
      set(_span "${CMAKE_MATCH_1}")
    endif()
    if(_span MATCHES "[<>*{}$ ]" OR _span MATCHES "…" OR _span MATCHES "\\.\\.\\." OR _span MATCHES "^build/")
      continue()
    endif()
    set(_ours TRUE)
    foreach(_pattern IN LISTS _not_ours)
      if(_span MATCHES "^(${_pattern})(::|\\(|$)")
        list(APPEND _not_ours_seen "${_pattern}")
        set(_ours FALSE)
      endif()
    endforeach()
    if(NOT _ours)
      continue()
    endif()
    if(_span MATCHES "^(${_roots_alternation})/")
      math(EXPR _checked_paths "${_checked_paths} + 1")
      repository_path_exists("${_span}" _exists)
      report_span(_exists "does not exist")
    elseif(_span MATCHES "^[A-Za-z0-9_][A-Za-z0-9_./+-]*\\.([A-Za-z0-9]+)$")
      if(NOT CMAKE_MATCH_1 IN_LIST _extensions)
        continue()
      endif()
      math(EXPR _checked_paths "${_checked_paths} + 1")
      regex_escape("${_span}" _pattern)
      set(_matches ${_files})
      list(FILTER _matches INCLUDE REGEX "(^|/)${_pattern}$")
      if(_matches)
        set(_exists TRUE)
      else()
        set(_exists FALSE)
      endif()
      report_span(_exists "names no file of the project")
    elseif(_span MATCHES "^[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*(::${_identifier})*(\\(\\))?$")
      math(EXPR _checked_names "${_checked_names} + 1")
      string(REGEX REPLACE "\\(\\)$" "" _name "${_span}")
      name_exists("${_name}" _exists _what)
      report_span(_exists "${_what}")
    elseif(_span MATCHES "^[a-z][a-z0-9]*[A-Z][A-Za-z0-9]*(::[a-z][A-Za-z0-9_]*)*(\\(\\))?$")
      # A function, variable or key of ours in lowerCamel: each of its parts
      # a word of the code.
      math(EXPR _checked_names "${_checked_names} + 1")
      string(REGEX REPLACE "\\(\\)$" "" _name "${_span}")
      string(REPLACE "::" ";" _parts "${_name}")
      set(_exists TRUE)
      foreach(_p IN LISTS _parts)
        if(NOT _word_${_p} AND NOT _p MATCHES "^[a-z0-9]+$")
          set(_exists FALSE)
        endif()
      endforeach()
      report_span(_exists "is no word of the code")
    endif()
  endforeach()
endif()

foreach(_pattern IN LISTS _not_ours)
  if(NOT _pattern IN_LIST _not_ours_seen)
    message(NOTICE "cmake/CheckDocPaths.cmake: no span matches \"${_pattern}\" of the names that are not ours: "
                   "take it out of the list")
    math(EXPR _errors "${_errors} + 1")
  endif()
endforeach()

list(JOIN DOCS ", " _docs_text)
if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} path(s) or name(s) in ${_docs_text} name nothing in the repository")
endif()
message(STATUS "the ${_checked_paths} paths and ${_checked_names} names in ${_docs_text} exist")
