# Checks the rule "one way up" of docs/ARCHITECTURE.md: a part tells and
# asks its one owner through one `…Host` interface the owner implements, and
# tells any number of listeners through Qt signals; a `std::function` is
# only for a one-shot completion (a reply, a finished load, work waiting its
# turn) or a test seam.
#
# A header of the deliverables that declares a member holding a
# `std::function` (itself, inside a container, or through an alias of one
# that the header sees, a template alias too; each name of `a, b;`) fails,
# naming file, line and member, unless the allow-list below names that member
# with its reason. So does such a member of a class a source file defines for
# itself. An allow-list entry that matches nothing fails too, so the list
# stays true. Parameters (with or without a default), aliases, functions that
# return a callback and a source file's local variables are not members.
# Tests and benchmarks are not read: their fakes are test seams.
#
#   cmake -DROOT=<repository root> [-DPLANTED=ON] -P cmake/CheckStoredCallbacks.cmake
#
# -DPLANTED=ON: the tree is one of tests/structure/PlantedForms.cmake, which
# the allow-list, of this repository's files, does not fit.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> -P CheckStoredCallbacks.cmake")
endif()

set(_allowed)
# allow(<file> "<member> ..." <why>)
function(allow file members why)
  string(REPLACE " " ";" _members "${members}")
  foreach(_m IN LISTS _members)
    list(APPEND _allowed "${file}:${_m}")
  endforeach()
  set(_allowed "${_allowed}" PARENT_SCOPE)
endfunction()

# One-shot completions: each is called once, then dropped.
allow(TandroRenderKit/Planning/ViewerReadinessGate.h m_pendingWork "work waiting for the page, run once when it is ready")
allow(TandroRenderKit/WebLayer/ViewerWebPage.h m_pendingCalls "the replies of script calls in flight")
allow(tandro/App/DocumentOpener.h m_chain "opens waiting their turn, each run once")
allow(tandro/App/DocumentOpener.cpp "done finished" "whoever waits for a run of opens, called once it is through")
allow(tandro/App/SessionRestorer.h m_restored "whoever waits for the launch's restore, called once it is through")
allow(tandro/FileWatching/Debouncer.h action "the action a quiet period ends with")
allow(tandro/FileWatching/WatchQueue.h "work m_posted" "work posted to the watch thread, run once")
allow(tandro/Git/GitDiffLoader.h whenFinished "whoever waits for a diff in flight")
allow(tandro/Git/GitPassThreads.h m_work "a worker thread's work")
allow(tandro/Git/GitStatusStore.h m_inFlight "whoever waits for a status read in flight")
allow(tandro/Sidebar/SidebarTableFocuser.h m_pendingScroll "a scroll waiting for its row, dropped once done")
allow(tandro/Updates/UpdateChecker.h m_waiting "whoever waits for the check in flight")
allow(tandro/Windows/ViewerWindowManager.cpp open "how a path opens once it is known to be a file, a folder or gone")

# Not a channel to an owner: the watch thread's table of inotify handlers,
# one per watcher, below any QObject (no signal runs on that thread).
allow(tandro/FileWatching/WatchQueue.h m_subscribers "the handlers of each watch descriptor")
allow(tandro/FileWatching/FileWatcher.cpp "onChange onRename onWritten"
      "a watcher's reports, which it may deliver on the watch thread")

# Test seams: what a part is built over, the real thing by default or a
# test's stand-in.
allow(TandroCLI/CLIAppLauncher.h "isInstanceRunning forward activate resolveAppPath isDirectory writeError sleep clock"
      "the launcher's environment")
allow(TandroCLI/CLIRequestForwarder.h "sleep clock" "the forwarder's timing")
allow(TandroKit/Loading/ViewerLoadPipeline.h "chunkedReaderFactory isReadablePDF"
      "the chunked reader, and the PDF check, which lives a layer above")
allow(tandro/App/SessionRestorer.h "m_resolveFileToOpen m_presentFileNotFound"
      "the file shown for a repository's folder, and the alert when there is none")
allow(tandro/Desktop/DesktopServices.h m_openFolder "the desktop's folder opener")
allow(tandro/Git/GitIgnoreRules.h readSkippedFile "how a file the index holds is read")
allow(tandro/Git/GitStatusStore.h "m_resolveRepositoryRoot m_makeWatcher" "the root lookup; the watcher of the index")
allow(tandro/Git/RecentRepositoryRecorder.h m_resolveIdentity "how a repository is named")
allow(tandro/Git/WorktreeCatalog.h m_resolver "how a repository's worktrees are read")
allow(tandro/Panels/HostedPanelWindowController.h isFrontmost "whether the panel is in front: the window's own answer")
allow(tandro/Sidebar/SidebarGitCoordination.h m_makeGitIndexWatcher "the watcher of the index")
allow(tandro/Sidebar/SidebarListingCoordinator.h m_directoryLister "how a folder is listed")
allow(tandro/Sidebar/SidebarNavigator.h "directoryLister childrenLister makeGitIndexWatcher"
      "how folders are listed and the index watched")
allow(tandro/Sidebar/SidebarTreePresenter.h m_childrenLister "how a folder's children are listed")
allow(tandro/Viewer/ViewerStore.h
      "watcherFactory chunkedReaderFactory loadStarter m_makeChunkedReader m_startLoad"
      "the store's watcher, readers and load")

if(PLANTED) # a planted tree of the checks' own test: none of these is there
  set(_allowed)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/CodeText.cmake")
tandro_source_files(_sources)
list(FILTER _sources EXCLUDE REGEX "^(tests|bench)/")

set(_identifier "[A-Za-z_][A-Za-z0-9_]*")

# Each header's aliases of std::function and the headers it includes.
set(_alias_names)
foreach(_src IN LISTS _sources)
  file(READ "${ROOT}/${_src}" _text)
  string(MAKE_C_IDENTIFIER "${_src}" _id)
  set(_aliases_${_id})
  string(REGEX MATCHALL "using[ \t\r\n]+${_identifier}[ \t\r\n]*=[ \t\r\n]*std::function[ \t\r\n]*<" _found "${_text}")
  foreach(_f IN LISTS _found)
    string(REGEX REPLACE "^using[ \t\r\n]+(${_identifier}).*" "\\1" _name "${_f}")
    list(APPEND _aliases_${_id} "${_name}")
    list(APPEND _alias_names "${_name}")
  endforeach()
  set(_includes_${_id})
  string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" _found "${_text}")
  foreach(_f IN LISTS _found)
    string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" _path "${_f}")
    list(APPEND _includes_${_id} "${_path}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _alias_names)
list(JOIN _alias_names "|" _alias_alternation)
set(_type_pattern "std::function")
if(_alias_alternation)
  string(APPEND _type_pattern "|${_alias_alternation}")
endif()

# The aliases `header` sees: its own and those of every header it includes,
# all the way down.
function(visible_aliases header out)
  set(_seen)
  set(_queue "${header}")
  set(_visible)
  while(_queue)
    list(POP_FRONT _queue _h)
    if(_h IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen "${_h}")
    string(MAKE_C_IDENTIFIER "${_h}" _id)
    list(APPEND _visible ${_aliases_${_id}})
    list(APPEND _queue ${_includes_${_id}})
  endwhile()
  set(${out} "${_visible}" PARENT_SCOPE)
endfunction()

# The offset just past the `>` that closes the template argument list whose
# `<` is at `open`.
function(template_end code open out)
  string(LENGTH "${code}" _length)
  set(_depth 0)
  set(_i ${open})
  while(_i LESS _length)
    string(SUBSTRING "${code}" ${_i} 1 _c)
    if(_c STREQUAL "<")
      math(EXPR _depth "${_depth} + 1")
    elseif(_c STREQUAL ">")
      math(EXPR _before "${_i} - 1")
      string(SUBSTRING "${code}" ${_before} 1 _p)
      if(NOT _p STREQUAL "-") # not an arrow of a trailing return type
        math(EXPR _depth "${_depth} - 1")
        if(_depth EQUAL 0)
          math(EXPR _i "${_i} + 1")
          break()
        endif()
      endif()
    endif()
    math(EXPR _i "${_i} + 1")
  endwhile()
  set(${out} ${_i} PARENT_SCOPE)
endfunction()

# Whether the innermost brace open at `offset` is a class's body: its
# enclosed blocks taken out, the head before the last brace left open names
# a class, struct or union (not a function, lambda or namespace).
function(in_class_body code offset out)
  string(SUBSTRING "${code}" 0 ${offset} _open)
  set(_previous "")
  while(NOT _open STREQUAL _previous)
    set(_previous "${_open}")
    string(REGEX REPLACE "{[^{}]*}" "" _open "${_open}")
  endwhile()
  string(FIND "${_open}" "{" _brace REVERSE)
  set(${out} FALSE PARENT_SCOPE)
  if(_brace EQUAL -1)
    return()
  endif()
  string(SUBSTRING "${_open}" 0 ${_brace} _open)
  string(REGEX MATCH "[^;{}]*$" _head "${_open}")
  if(_head MATCHES "(^|[^A-Za-z0-9_])(class|struct|union)[ \t\r\n]+[A-Za-z_][^()]*$"
     AND NOT _head MATCHES "(^|[^A-Za-z0-9_])enum[ \t\r\n]+(class|struct)[ \t\r\n]")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The names a declaration declares when the first, `first`, ends at `at`:
# each name of `a, b = x, c{y};` when a `;` ends it at the bracket depth it
# starts at, none when a bracket closes first (a parameter) or a declarator
# is not a plain name (the next parameter, with its type).
function(declared_names code first at out)
  set(_names "${first}")
  while(TRUE)
    expression_end("${code}" ${at} _end _char)
    if(_char STREQUAL ";")
      set(${out} "${_names}" PARENT_SCOPE)
      return()
    endif()
    if(NOT _char STREQUAL ",")
      break()
    endif()
    math(EXPR _next "${_end} + 1")
    string(SUBSTRING "${code}" ${_next} -1 _rest)
    if(NOT _rest MATCHES "^([ \t\r\n*&]*)(${_identifier})[ \t\r\n]*[;={,]")
      break()
    endif()
    list(APPEND _names "${CMAKE_MATCH_2}")
    string(LENGTH "${CMAKE_MATCH_1}${CMAKE_MATCH_2}" _n)
    math(EXPR at "${_next} + ${_n}")
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(_errors 0)
set(_matched)
set(_stored 0)
foreach(_src IN LISTS _sources)
  file(READ "${ROOT}/${_src}" _text)
  if(NOT _text MATCHES "(^|[^A-Za-z0-9_])(${_type_pattern})[^A-Za-z0-9_]")
    continue()
  endif()
  code_only("${_text}" _code)
  visible_aliases("${_src}" _visible)
  set(_from 0)
  while(TRUE)
    string(SUBSTRING "${_code}" ${_from} -1 _tail)
    if(NOT _tail MATCHES "(^|[^A-Za-z0-9_])(std::function[ \t\r\n]*<|(${_type_pattern})[^A-Za-z0-9_])")
      break()
    endif()
    set(_hit "${CMAKE_MATCH_2}")
    string(FIND "${_tail}" "${CMAKE_MATCH_0}" _at)
    string(LENGTH "${CMAKE_MATCH_1}" _lead)
    math(EXPR _at "${_from} + ${_at} + ${_lead}")
    string(LENGTH "${_hit}" _hit_length)
    math(EXPR _from "${_at} + ${_hit_length}")
    if(_hit MATCHES "^std::function[ \t\r\n]*<$")
      string(FIND "${_hit}" "<" _open)
      math(EXPR _open "${_at} + ${_open}")
      template_end("${_code}" ${_open} _after)
      set(_type "std::function")
    elseif(_hit MATCHES "^std::function")
      continue()
    else()
      string(REGEX REPLACE "[^A-Za-z0-9_]$" "" _type "${_hit}")
      if(NOT _type IN_LIST _visible)
        continue() # a name this header does not see as a callback
      endif()
      string(LENGTH "${_type}" _n)
      math(EXPR _after "${_at} + ${_n}")
      # A template alias takes its arguments.
      string(SUBSTRING "${_code}" ${_after} -1 _rest)
      if(_rest MATCHES "^([ \t\r\n]*)<")
        string(LENGTH "${CMAKE_MATCH_1}" _n)
        math(EXPR _open "${_after} + ${_n}")
        template_end("${_code}" ${_open} _after)
      endif()
    endif()
    # Past closing brackets of templates around it, a declared name and what
    # follows the name.
    string(SUBSTRING "${_code}" ${_after} -1 _rest)
    if(NOT _rest MATCHES "^([ \t\r\n>]*)(${_identifier})[ \t\r\n]*[;={,]")
      continue()
    endif()
    set(_first "${CMAKE_MATCH_2}")
    if(_first MATCHES "^(const|operator)$")
      continue()
    endif()
    string(LENGTH "${CMAKE_MATCH_1}${CMAKE_MATCH_2}" _n)
    math(EXPR _name_end "${_after} + ${_n}")
    declared_names("${_code}" "${_first}" ${_name_end} _members)
    if(NOT _members)
      continue()
    endif()
    if(_src MATCHES "\\.cpp$")
      in_class_body("${_code}" ${_at} _member_of_class)
      if(NOT _member_of_class)
        continue() # a local or a file's own variable
      endif()
    endif()
    foreach(_member IN LISTS _members)
      math(EXPR _stored "${_stored} + 1")
      if("${_src}:${_member}" IN_LIST _allowed)
        list(APPEND _matched "${_src}:${_member}")
        continue()
      endif()
      string(SUBSTRING "${_code}" ${_after} -1 _rest)
      string(REGEX MATCH "[^A-Za-z0-9_]${_member}[^A-Za-z0-9_]" _ "${_rest}")
      string(FIND "${_rest}" "${CMAKE_MATCH_0}" _name_at)
      math(EXPR _name_at "${_after} + ${_name_at} + 1")
      line_at("${_code}" ${_name_at} _line)
      message(SEND_ERROR "${_src}:${_line}: `${_member}` keeps a callback (${_type}); "
                         "tell the owner by a signal or ask it through its …Host interface")
      math(EXPR _errors "${_errors} + 1")
    endforeach()
  endwhile()
endforeach()

set(_stale 0)
foreach(_entry IN LISTS _allowed)
  if(NOT _entry IN_LIST _matched)
    message(SEND_ERROR "${_entry}: on the allow-list of cmake/CheckStoredCallbacks.cmake, but no such stored callback")
    math(EXPR _stale "${_stale} + 1")
  endif()
endforeach()

if(_errors GREATER 0 OR _stale GREATER 0)
  message(FATAL_ERROR "${_errors} stored callback(s) outside the allow-list of one-shot completions and test "
                      "seams, ${_stale} allow-list entr(ies) matching none; see Conventions in docs/ARCHITECTURE.md")
endif()
message(STATUS "one way up holds: ${_stored} stored callback(s), all on the allow-list")
