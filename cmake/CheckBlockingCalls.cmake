# Checks the blocking look-up rule of docs/ARCHITECTURE.md ("Threads and
# asynchronous work"): a path that came from storage, another process or the
# command line is never resolved, stat'ed, listed or opened on the main
# thread, where a file system that does not answer (a hung network mount)
# freezes every window. Such look-ups go through `PathLookup` (on the pool,
# with its bound) or `rememberPathKey`.
#
# The calls that ask the disk about a path are named below; a file that makes
# one must be on the allow-list, with why its calls never run on the main
# thread for a path from outside. Comments and string literals are not looked
# at. A failure names the file, the line and the call.
#
#   cmake -DROOT=<repository root> [-DPLANTED=ON] -P cmake/CheckBlockingCalls.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> -P CheckBlockingCalls.cmake")
endif()

# The calls, as patterns over code (a leading character keeps names that
# merely end in one, like `fstat` on an open descriptor, out).
set(_calls
  "[^A-Za-z0-9_]realpath[ \t]*\\("
  "[^A-Za-z0-9_]l?stat[ \t]*\\("
  "[^A-Za-z0-9_]fstatat[ \t]*\\("
  "[^A-Za-z0-9_]readlink[ \t]*\\("
  "[^A-Za-z0-9_]opendir[ \t]*\\("
  "[^A-Za-z0-9_]scandir[ \t]*\\("
  "QDirIterator"
  "(\\.|->)entry(Info)?List[ \t]*\\("
  "Q(File|FileInfo|Dir)::exists[ \t]*\\("
  "(\\.|->)(exists|isDir|isFile|isSymLink|isReadable|isWritable|isExecutable|canonicalFilePath|canonicalPath|lastModified|symLinkTarget)[ \t]*\\([ \t]*\\)")

# path|why its blocking calls are allowed (no semicolons: they split the list)
set(_allowed
  # The core library's file primitives: each is called on a pool thread for
  # paths from outside, or with in-app paths.
  "TandroKit/Files/PathKey.cpp|the resolution itself, for outside paths it runs on the pool (PathLookup, rememberPathKey) and the main thread reads the kept key"
  "TandroKit/Files/DirectoryEnumeration.cpp|folder listings, run on the pool by the sidebar's and quick open's listers"
  "TandroKit/Loading/DefaultFileReader.cpp|the disk behind FileReading, asked from pool work (loads, PathLookup), every question passes the look-up seam"
  "TandroKit/Loading/ContentLoader.cpp|the load pipeline, on the user-initiated pool"
  "TandroKit/Loading/MarkdownImageEmbedder.cpp|images embedded while content is made renderable, on the pool"
  "TandroKit/Loading/XSLStylesheetResolver.cpp|stylesheets found while content is made renderable, on the pool"
  "TandroKit/QuickOpen/DirectoryFileScanner.cpp|quick open's folder scan, on the pool"
  "TandroKit/QuickOpen/QuickOpenCandidates.cpp|quick open's candidates, gathered on the pool"
  "TandroKit/Foundation/RegularFile.cpp|reading a file, from pool work and the tool"
  "TandroKit/Foundation/AppBundle.cpp|our own executable's folder (/proc/self/exe), not a path from outside"
  "TandroKit/Foundation/Strings.cpp|the string tables among our own resources"
  "TandroKit/Foundation/TandroKitResources.cpp|our own resource folders"
  "TandroKit/Foundation/UserDefaults.cpp|our own settings file under XDG_CONFIG_HOME"
  # Rendering: the page's own resources and the one document shown.
  "TandroRenderKit/Safety/RenderScheme.cpp|the scheme handler confines requests to the document's folder, it serves files the engine asks for, not paths from outside"
  "TandroRenderKit/WebLayer/WebKitRenderSurface.cpp|compares with our own viewer folder"
  "TandroRenderKit/WebLayer/ViewerPageWarmUp.cpp|our own viewer page"
  "TandroRenderKit/WebLayer/ViewerWebViewFactory.cpp|our own viewer page"
  "TandroRenderKit/OneShot/OneShotRenderer.cpp|the file preview's own process: one file, no windows to freeze"
  # The command-line tool and its helpers: no windows; their look-ups are
  # bounded where a path may not answer.
  "TandroCLI/HandOff/CLIQuickHandOff.cpp|the tool's own executable (/proc/self/exe)"
  "tandro-link-helper/main.cpp|the privileged helper's fixed link target"
  "tandro/CommandLine/CLIInstaller.cpp|the command-line link we install, in a fixed place"
  "tandro/CommandLine/CLILinkWriter.cpp|the command-line link we install, in a fixed place"
  # The application's work that runs on other threads.
  "tandro/Desktop/DesktopRecentFiles.cpp|the desktop's recent list, read and written on the pool"
  "tandro/FileWatching/FileWatcher.cpp|the watch thread's re-checks of a watched file"
  "tandro/Sidebar/FolderListingSource.cpp|folder listings, on the pool"
  "tandro/Git/GitCleanFilter.cpp|git reads, on the utility pool"
  "tandro/Git/GitDiffReader.cpp|git reads, on the utility pool"
  "tandro/Git/GitLibrary.cpp|git reads, on the utility pool"
  "tandro/Git/GitStatHashCache.cpp|git reads, on the utility pool"
  "tandro/Git/GitStatHashCache.h|git reads, on the utility pool"
  "tandro/Git/GitStatusReader.cpp|git reads, on the utility pool"
  "tandro/Git/GitWorkingTree.cpp|git reads, on the utility pool"
  "tandro/Git/StatusPass/GitStatusPass.cpp|the status pass, on the utility pool"
  "tandro/Git/StatusPass/GitStatusPass+Index.cpp|the status pass, on the utility pool"
  "tandro/Git/StatusPass/GitStatusPass+Renames.cpp|the status pass, on the utility pool"
  "tandro/Git/StatusPass/GitStatusPass+Rules.cpp|the status pass, on the utility pool"
  "tandro/Git/StatusPass/GitStatusPass+Submodules.cpp|the status pass, on the utility pool"
  "tandro/Git/StatusPass/GitStatusPass+Untracked.cpp|the status pass, on the utility pool")

set(_allowed_files)
foreach(_entry IN LISTS _allowed)
  string(REGEX REPLACE "\\|.*" "" _file "${_entry}")
  string(REGEX REPLACE "^[^|]*\\|" "" _why "${_entry}")
  if(_why STREQUAL "" OR _why STREQUAL _entry)
    message(FATAL_ERROR "CheckBlockingCalls.cmake: the allow-list entry ${_file} says no why")
  endif()
  # A planted tree (the check's own test) holds none of these files.
  if(NOT PLANTED AND NOT EXISTS "${ROOT}/${_file}")
    message(SEND_ERROR "CheckBlockingCalls.cmake: the allow-list names ${_file}, which no longer exists")
  endif()
  list(APPEND _allowed_files "${_file}")
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/CodeText.cmake")
tandro_source_files(_sources)
# Tests and benchmarks make their fixtures on disk as they please.
list(FILTER _sources EXCLUDE REGEX "^(tests|bench)/")

set(_errors 0)
set(_checked 0)
foreach(_src IN LISTS _sources)
  if(_src IN_LIST _allowed_files)
    continue()
  endif()
  math(EXPR _checked "${_checked} + 1")
  file(READ "${ROOT}/${_src}" _text)
  code_only("\n${_text}" _code)
  foreach(_call IN LISTS _calls)
    set(_from 0)
    while(TRUE)
      string(SUBSTRING "${_code}" ${_from} -1 _tail)
      string(REGEX MATCH "${_call}" _found "${_tail}")
      if(_found STREQUAL "")
        break()
      endif()
      string(FIND "${_tail}" "${_found}" _at)
      math(EXPR _at "${_from} + ${_at}")
      string(LENGTH "${_found}" _n)
      math(EXPR _from "${_at} + ${_n}")
      line_at("${_code}" ${_at} _line)
      math(EXPR _line "${_line} - 1") # the newline put in front
      if(_found MATCHES "^[^A-Za-z0-9_.-]")
        string(SUBSTRING "${_found}" 1 -1 _found)
      endif()
      message(SEND_ERROR "${_src}:${_line}: ${_found} asks the disk; a path from outside is looked up off the main "
                         "thread (PathLookup), or the file goes on the allow-list of cmake/CheckBlockingCalls.cmake "
                         "with why")
      math(EXPR _errors "${_errors} + 1")
    endwhile()
  endforeach()
endforeach()

if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} blocking look-up(s) outside the allowed files; see Threads in docs/ARCHITECTURE.md")
endif()
list(LENGTH _allowed_files _allowed_count)
message(STATUS "blocking look-up rule holds for ${_checked} file(s); ${_allowed_count} allowed")
