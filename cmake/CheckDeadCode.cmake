# Checks that no function or signal is kept that nothing uses: a name that
# occurs only where it is declared, defined or emitted fails, naming file and
# line, and so does a name of the product's that only tests and benchmarks
# use, unless it is a test seam listed below with its reason.
#
# A word count, per name, over the sources, tests and benchmarks with their
# comments left out: a declaration is a line that gives a type and then
# `name(` (in a header at any indent; in a source file at the start of a
# line, where definitions and free functions stand and local variables do
# not). A use is the name called (`name(`, `name<T>(`, also inside a string:
# `SLOT(name(...))`), taken by address or scoped (`&name`, `Type::name`), a
# literal that is the name alone (a method called over D-Bus by name), or
# the bare word (a function handed on) in a file that declares no variable,
# field or parameter of that name; a field read (`.name`, `->name`) and
# `emit name(...)` are not: a name that is also a variable elsewhere is not
# kept alive by it, and a signal is used when something connects to it.
# Not looked at: constructors, destructors, operators, `main`, a name that
# is only ever declared `override` (a virtual function of Qt or GoogleTest:
# event handlers, `paintEvent`, `SetUp`), `Q_INVOKABLE` functions (called by
# the page through the web channel), deleted functions. Two functions of one
# name count together: the check finds a name nothing uses, not every such
# overload.
#
#   cmake -DROOT=<repository root> [-DPLANTED=ON] -P cmake/CheckDeadCode.cmake
#
# -DPLANTED=ON: the tree is one of tests/structure/PlantedForms.cmake, which
# the lists below, of this repository's names, do not fit.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository root> -P CheckDeadCode.cmake")
endif()

# Names that are used where the word count cannot see it.
set(_used_from_outside
  # The desktop calls it over D-Bus (org.freedesktop.Application); we never do.
  FreedesktopApplicationAdaptor::ActivateAction
  # GoogleTest's printer of a value in a failure message, found by argument
  # lookup.
  PrintTo)

# Test seams: the product's functions that only tests and benchmarks call,
# each group with its reason. A function the product stopped using is not
# one: delete it with its tests.
set(_test_seams
  # The widgets and parts a view or an owner hands to its tests, which press,
  # fill and read them as a person would.
  AIIntegrationView::copyButton
  AppDelegate::documentOpener
  AppDelegate::sessionRestorer
  AppDelegate::updater
  BlankTabView::openButton
  BlankTabWindowController::sidebarView
  BlankTabWindowController::toolbarController
  BookmarkManagerView::promptDialog
  DocumentArea::contentView
  DocumentOpener::openPanel
  DocumentSurfaceStack::pdfLayer
  DocumentSurfaceStack::unsupportedView
  FileListView::itemModel
  OSSLicensesView::renderedView
  PDFLayer::findBar
  PDFLayer::rotationOverlay
  PDFRotationOverlay::leftButton
  PDFRotationOverlay::rightButton
  PreviewViewController::renderingIndicator
  QuickOpenCoordinator::panelController
  RenderedMarkdownView::failureLabel
  SettingsView::codePreview
  SettingsView::familyPicker
  SettingsView::groupingToggle
  SettingsView::negativeSampleLabel
  SettingsView::negativeStyleButton
  SettingsView::sizeStepper
  SidebarHeaderView::filterField
  ViewerStore::fileWatcher
  ViewerWindowManager::blankTabs
  # What a view shows or how it is laid out, read where a person would look.
  AboutView::versionText
  AIIntegrationView::didCopy
  AIIntegrationView::exampleSkill
  AIIntegrationView::isSkillAvailable
  BookmarkManagerView::feedbackText
  BookmarkManagerView::isDropTargeted
  BookmarkManagerView::showsDuplicateFolderName
  DesktopAppearance::switchedToDark
  FileMenuTitleLayout::folderColumn
  FileMenuTitleLayout::pathFont
  FileMenuTitleLayout::tabLocation
  PDFSurfaceView::smoothScrollTarget
  QuickOpenView::noticeText
  SidebarEmptyState::shownReason
  SwipeHistoryMonitor::horizontal
  SwipeHistoryMonitor::vertical
  UnsupportedFileView::messageText
  UnsupportedFileView::nameText
  ViewerToolbarController::itemIdentifiers
  # State inside a part, so a test can wait for work to end, see that it was
  # dropped, or see what was kept (or how often it was made again).
  BookmarkStore::indexBuilds
  DirectHTMLModeController::lastPath
  DocumentArea::isFileDeferred
  DocumentArea::isPageHeld
  DocumentArea::isWaitingToBeShown
  DocumentSurfaceStack::layers
  DocumentOpener::isIdle
  DocumentSurfaceStack::isDocumentVisible
  FileListModel::selectionPathKey
  FileListSnapshot::visible
  FolderListingView::metadata
  GitDiffLoader::pendingBatchCount
  GitIndexWatch::watchedPath
  GitStatHashCache::cachedFileCount
  GitStatusStore::cachedSnapshotCount
  GitStatusStore::waitingForReads
  MissingBookmarksPruner::isPruning
  PDFFindModel::focusRequest
  PDFFindModel::isSearching
  SessionRestorer::holdsPagesBehind
  SidebarDisclosureResolver::resolving
  SidebarExpansion::expandedKeys
  SidebarTableFocuser::isFocusPending
  SidebarTreePresenter::isRebuildPending
  ViewerReadinessGate::pendingCount
  ViewerRenderer::isLoadingMoreLines
  ViewerStore::isFileGonePending
  # Signals a test waits for, or counts the cache's writes by.
  AppUpdaterController::backgroundCheckFinished
  CLIShimCoordinator::installFinished
  CLIShimCoordinator::staleCheckFinished
  GitStatusStore::cacheChanged
  # Knobs a test turns: a defaults file of its own, shorter bounds and
  # budgets, a file manager that only records.
  GitReadBound::setBoundSecondsForTesting
  PDFSurfaceView::setCacheBudget
  SessionRestorer::setCheckLimit
  SessionRestorer::setHoldLimit
  UserDefaults::makeWithFile
  # The defaults file's other kinds of value: tests read back what the
  # product stored and write what an older or damaged file may hold.
  UserDefaults::dictionary
  UserDefaults::doubleValue
  UserDefaults::integer
  UserDefaults::setArray
  UserDefaults::setDictionary
  UserDefaults::stringList
  # Whether a string table has a key, and whether a page runs scripts: asked
  # by the tests that hold the tables and the page to what the code needs.
  hasLocalizedString
  RenderSurface::isContentJavaScriptEnabled)

set(_allowed ${_used_from_outside} ${_test_seams})
if(PLANTED) # a planted tree of the checks' own test: none of these is there
  set(_allowed)
endif()
list(TRANSFORM _allowed REPLACE "^.*::" "")

# Words before a name that make the line a statement, not a declaration.
set(_statement_words return else new delete throw case co_return co_await co_yield goto typedef using emit Q_EMIT
    explicit friend sizeof alignof decltype static_assert)
list(JOIN _statement_words "|" _statement_alternation)
set(_not_looked_at main operator if while for switch catch)

set(_identifier "[A-Za-z_][A-Za-z0-9_]*")
# A declaration: its type in words (`const`, `std::optional<Item>`,
# `static`) and `*`, `&`; the name, maybe scoped; then the parameters up to
# the end of the declaration or the start of the body.
set(_arguments "<[^;(){}\n]*>")
set(_word "${_identifier}(${_arguments}|::${_identifier})*")
set(_declaration "${_word}([ \t*&]+${_word})*[ \t*&]+(${_identifier}::)*~?${_identifier}[ \t]*\\([^;{}]*")
set(_header_declaration "\n[ \t]*${_declaration}")
set(_source_declaration "\n${_declaration}")
# The text in pieces: string and character literals, comments, the code
# between them.
set(_pieces
    "\"([^\"\\\\\n]|\\\\.)*\"|'([^'\\\\\n]|\\\\.)*'|//[^\n]*|/\\*([^*]|\\*+[^*/])*\\*+/|[^\"'/]+|.")
string(ASCII 31 _semicolon)
# What uses a function: a call (`name(`, `name<T>(`), its address or its
# scoped name (`&name`, `Type::name`), or a literal naming it alone. A word
# that is only the same name (a variable, a field) is not a use.
set(_use "${_identifier}([ \t]*\\(|<)|(::|&)[ \t]*${_identifier}|\"${_identifier}\"")
# A variable, field or parameter declared: a type (a word, or the end of
# template arguments), the name, and what may follow a declared name.
set(_variable "(${_identifier}|>)[ \t*&]+${_identifier}[ \t]*([;=,){]|:[^:])")
set(_variable_name "^(${_identifier}|>)[ \t*&]+(${_identifier}).*$")

# The code of a file, after a newline of its own: comments blanked out (their
# line breaks kept, so offsets still give the line), brackets blanked out,
# literals kept, `emit name` taken out.
function(code_of src out)
  file(READ "${ROOT}/${src}" _text)
  # The pieces are a list: a `;` in them would split them, a bracket would
  # join them.
  string(REGEX REPLACE "[][]" " " _text "\n${_text}")
  string(REPLACE ";" "${_semicolon}" _text "${_text}")
  string(REGEX MATCHALL "${_pieces}" _pieces_of_text "${_text}")
  list(TRANSFORM _pieces_of_text REPLACE "[^\n]+" "" REGEX "^/[/*]")
  list(JOIN _pieces_of_text "" _code)
  string(REPLACE "${_semicolon}" ";" _code "${_code}")
  string(REGEX REPLACE "([^A-Za-z0-9_])(emit|Q_EMIT)[ \t]+${_identifier}" "\\1" _code "${_code}")
  set(${out} "${_code}" PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
tandro_source_files(_sources)

set(_names)
foreach(_src IN LISTS _sources)
  if(_src MATCHES "^(tests|bench)/")
    set(_side t)
  else()
    set(_side p)
  endif()
  code_of("${_src}" _code)

  if(_src MATCHES "\\.h$")
    string(REGEX MATCHALL "${_header_declaration}" _declarations "${_code}")
  else()
    string(REGEX MATCHALL "${_source_declaration}" _declarations "${_code}")
  endif()
  foreach(_d IN LISTS _declarations)
    # The type has no parentheses: the first one opens the parameters.
    string(REGEX MATCH "^([^(]*[^A-Za-z0-9_~])(~?${_identifier})[ \t]*\\(" _ "${_d}")
    set(_before "${CMAKE_MATCH_1}")
    set(_name "${CMAKE_MATCH_2}")
    if(_name MATCHES "^~" OR _name IN_LIST _not_looked_at
       OR " ${_before}" MATCHES "[^A-Za-z0-9_](${_statement_alternation})[^A-Za-z0-9_]"
       OR _d MATCHES "=[ \t]*delete")
      continue()
    endif()
    # Where to point at: the first declaration in a header, else the first.
    if(NOT DEFINED _declared_${_name})
      list(APPEND _names "${_name}")
      set(_declared_${_name} "")
      set(_file_${_name} "${_src}")
      set(_text_${_name} "${_d}")
    elseif(_src MATCHES "\\.h$" AND NOT _file_${_name} MATCHES "\\.h$")
      set(_file_${_name} "${_src}")
      set(_text_${_name} "${_d}")
    endif()
    string(APPEND _declared_${_name} "${_side}")
    if(_d MATCHES "[^A-Za-z0-9_]override([^A-Za-z0-9_]|$)")
      set(_override_${_name} TRUE)
    endif()
    if(_before MATCHES "(^|[^A-Za-z0-9_])virtual[^A-Za-z0-9_]")
      set(_virtual_${_name} TRUE)
    endif()
    if(_before MATCHES "Q_INVOKABLE")
      set(_invokable_${_name} TRUE)
    endif()
  endforeach()

  # The uses. A name called, taken by address or scoped, or a literal that
  # is the name alone (a method called by its name) always is one; a bare
  # word too (a function handed on), unless the file declares a variable,
  # field or parameter of that name: then it is that. A field read
  # (`.name`, `->name`) never is.
  string(REGEX MATCHALL "${_variable}" _variables "${_code}")
  list(TRANSFORM _variables REPLACE "${_variable_name}" "\\2")
  list(REMOVE_DUPLICATES _variables)
  list(REMOVE_ITEM _variables ${_statement_words})
  foreach(_v IN LISTS _variables)
    set(_here_${_v} TRUE)
  endforeach()
  string(REGEX REPLACE "(\\.|->)[ \t]*${_identifier}([ \t]*[^ \t(A-Za-z0-9_<])" "\\2" _bare "${_code}")
  string(REGEX MATCHALL "${_identifier}" _words "${_bare}")
  foreach(_w IN LISTS _words)
    if(NOT _here_${_w})
      string(APPEND _occurs_${_side}_${_w} "x")
    endif()
  endforeach()
  string(REGEX MATCHALL "${_use}" _words "${_code}")
  list(TRANSFORM _words REPLACE "^[:& \t\"]*([A-Za-z0-9_]+).*$" "\\1")
  foreach(_w IN LISTS _words)
    if(_here_${_w})
      string(APPEND _occurs_${_side}_${_w} "x")
    endif()
  endforeach()
  foreach(_v IN LISTS _variables)
    unset(_here_${_v})
  endforeach()
endforeach()

# The line where `text`, a declaration as the scan above saw it, stands.
function(line_of src text out)
  code_of("${src}" _code)
  string(FIND "${_code}" "${text}" _at)
  string(SUBSTRING "${_code}" 0 ${_at} _before)
  string(REGEX REPLACE "[^\n]" "" _newlines "${_before}")
  string(LENGTH "${_newlines}" _line)
  math(EXPR _line "${_line} + 1")
  set(${out} ${_line} PARENT_SCOPE)
endfunction()

set(_errors 0)
set(_flagged)
foreach(_name IN LISTS _names)
  if(_invokable_${_name} OR (_override_${_name} AND NOT _virtual_${_name}))
    continue()
  endif()
  string(REGEX REPLACE "[^p]" "" _product_declarations "${_declared_${_name}}")
  string(REGEX REPLACE "[^t]" "" _test_declarations "${_declared_${_name}}")
  string(LENGTH "${_product_declarations}" _dp)
  string(LENGTH "${_test_declarations}" _dt)
  string(LENGTH "${_occurs_p_${_name}}" _op)
  string(LENGTH "${_occurs_t_${_name}}" _ot)
  math(EXPR _product_uses "${_op} - ${_dp}")
  math(EXPR _test_uses "${_ot} - ${_dt}")
  if(_product_uses GREATER 0)
    continue()
  endif()
  if(_dp GREATER 0 AND _test_uses GREATER 0)
    set(_what "is used only by tests and benchmarks: delete it, or add it to the test seams at the top of \
cmake/CheckDeadCode.cmake with its reason")
  elseif(_test_uses GREATER 0)
    continue()
  else()
    set(_what "is named only where it is declared, defined or emitted: delete it")
  endif()
  list(APPEND _flagged "${_name}")
  if(_name IN_LIST _allowed)
    continue()
  endif()
  line_of("${_file_${_name}}" "${_text_${_name}}" _line)
  message(NOTICE "${_file_${_name}}:${_line}: ${_name} ${_what}")
  math(EXPR _errors "${_errors} + 1")
endforeach()

foreach(_name IN LISTS _allowed)
  if(NOT _name IN_LIST _flagged)
    message(NOTICE "cmake/CheckDeadCode.cmake: ${_name} is allowed but the product uses it, or it is gone: "
                   "take it out of the list")
    math(EXPR _errors "${_errors} + 1")
  endif()
endforeach()

list(LENGTH _names _count)
list(LENGTH _allowed _allowed_count)
if(_errors GREATER 0)
  message(FATAL_ERROR "${_errors} finding(s); see \"Conventions in the code\" in docs/ARCHITECTURE.md")
endif()
message(STATUS "${_count} declared names are used (${_allowed_count} of them only by tests or from outside, as listed)")
