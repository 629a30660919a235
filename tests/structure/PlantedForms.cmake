# The structure checks' own test: each check runs over a small tree of its
# own, first as it is (it must pass), then with one form of what it forbids
# planted at a time (it must fail and name the planted place). A check that
# lets a form through is caught here, not by a violation that lands.
#
#   cmake -DROOT=<repository root> -DSCRATCH=<empty folder of its own>
#         -DCHECK=<include_rules|threading_rules|stored_callbacks|dead_code|doc_paths|blocking_calls>
#         [-DCHECKS=<folder of the Check*.cmake scripts>] -P tests/structure/PlantedForms.cmake
#
# The trees are run with -DPLANTED=ON: the checks' allow-lists name the
# repository's files and are not read.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT SCRATCH OR NOT CHECK)
  message(FATAL_ERROR "usage: cmake -DROOT=<root> -DSCRATCH=<folder> -DCHECK=<check> -P PlantedForms.cmake")
endif()
if(NOT CHECKS)
  set(CHECKS "${ROOT}/cmake")
endif()

set(_script_of_include_rules CheckIncludes.cmake)
set(_script_of_threading_rules CheckThreading.cmake)
set(_script_of_stored_callbacks CheckStoredCallbacks.cmake)
set(_script_of_dead_code CheckDeadCode.cmake)
set(_script_of_doc_paths CheckDocPaths.cmake)
set(_script_of_blocking_calls CheckBlockingCalls.cmake)
set(_script "${_script_of_${CHECK}}")
if(NOT _script)
  message(FATAL_ERROR "no such check: ${CHECK}")
endif()

set(_failures 0)

# One file of a tree.
function(plant tree path text)
  file(WRITE "${tree}/${path}" "${text}")
endfunction()

# Runs the check over `tree`; its exit code and everything it said.
function(run_check tree out_result out_output)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DPLANTED=ON "-DDOCS=docs/ARCHITECTURE.md" -P "${CHECKS}/${_script}"
    RESULT_VARIABLE _result
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _output)
  string(REGEX REPLACE "[ \t\r\n]+" " " _output "${_output}")
  set(${out_result} ${_result} PARENT_SCOPE)
  set(${out_output} "${_output}" PARENT_SCOPE)
endfunction()

# The tree `base(tree)` writes: the check passes.
function(expect_pass)
  set(_tree "${SCRATCH}/clean")
  file(REMOVE_RECURSE "${_tree}")
  base("${_tree}")
  run_check("${_tree}" _result _output)
  if(NOT _result EQUAL 0)
    message(NOTICE "${CHECK}: fails on the tree without a planted form: ${_output}")
    math(EXPR _failures "${_failures} + 1")
    set(_failures ${_failures} PARENT_SCOPE)
  endif()
endfunction()

# That tree with the form `form_<name>(tree)` plants: the check fails, and
# says each of `expected` (`;`-separated, e.g. file:line and what).
function(expect_fail name expected)
  set(_tree "${SCRATCH}/${name}")
  file(REMOVE_RECURSE "${_tree}")
  base("${_tree}")
  cmake_language(CALL form_${name} "${_tree}")
  run_check("${_tree}" _result _output)
  set(_missing)
  foreach(_e IN LISTS expected)
    string(FIND "${_output}" "${_e}" _at)
    if(_at EQUAL -1)
      list(APPEND _missing "${_e}")
    endif()
  endforeach()
  if(_result EQUAL 0 OR _missing)
    message(NOTICE "${CHECK}: lets the planted form \"${name}\" through (exit ${_result}, not said: ${_missing}): "
                   "${_output}")
    math(EXPR _failures "${_failures} + 1")
    set(_failures ${_failures} PARENT_SCOPE)
  endif()
endfunction()

if(CHECK STREQUAL "include_rules")
  function(base tree)
    plant(${tree} docs/ARCHITECTURE.md "# Map

## Include rules

| folder | may include |
|---|---|
| `TandroKit/` | |
| `tandro/` | `TandroKit/` |
")
    plant(${tree} TandroKit/Files/Path.h "#pragma once\n#include <QString>\n#include \"Sibling.h\"\n")
    plant(${tree} TandroKit/Files/Sibling.h "#pragma once\n")
    plant(${tree} tandro/App/Main.h "#pragma once\n")
    plant(${tree} tandro/App/Main.cpp "#include \"tandro/App/Main.h\"
#include <TandroKit/Files/Path.h>
#include \"../../TandroKit/Files/Path.h\"
")
  endfunction()
  function(form_quoted tree)
    plant(${tree} TandroKit/Files/Up.cpp "#include \"tandro/App/Main.h\"\n")
  endfunction()
  function(form_angle_brackets tree)
    plant(${tree} TandroKit/Files/Up.cpp "#include <tandro/App/Main.h>\n")
  endfunction()
  function(form_relative tree)
    plant(${tree} TandroKit/Files/Up.cpp "#include \"../../tandro/App/Main.h\"\n")
  endfunction()
  expect_pass()
  foreach(_form quoted angle_brackets relative)
    expect_fail(${_form} "TandroKit/Files/Up.cpp: TandroKit/ may not include tandro/App/Main.h")
  endforeach()

elseif(CHECK STREQUAL "threading_rules")
  function(base tree)
    plant(${tree} tandro/Work.cpp "void f(QFuture<int> future, QObject *context)
{
    future.then([](int) {});
    future.then(QtFuture::Launch::Sync, [](int) {});
    future.onFailed([] { return 0; });
    future->onCanceled([] { return 0; });
    // future.then(context, [](int) {});
    run(\".then(context, x)\");
}
")
  endfunction()
  foreach(_continuation then onFailed onCanceled)
    function(form_${_continuation} tree)
      string(REGEX REPLACE ".*_" "" _continuation "${CMAKE_CURRENT_FUNCTION}")
      plant(${tree} tandro/Late.cpp "void f(QFuture<int> future, QObject *context)
{
    future.${_continuation}(context, [] { return 0; });
}
")
    endfunction()
  endforeach()
  expect_pass()
  foreach(_continuation then onFailed onCanceled)
    expect_fail(${_continuation} "tandro/Late.cpp:3: a continuation with the context context")
  endforeach()

elseif(CHECK STREQUAL "stored_callbacks")
  function(base tree)
    plant(${tree} tandro/Part.h "#pragma once
#include <functional>
using Done = std::function<void()>;
template <class T> using Handler = std::function<void(T)>;
class Part {
public:
    void start(std::function<void()> a, std::function<void(int)> b = {});
    void finish(Done done, Handler<int> handler);
    std::function<void()> makeCallback() const;
};
")
    plant(${tree} tandro/Part.cpp "#include \"tandro/Part.h\"
namespace {
struct Local {
    void run() { std::function<void()> once = [] {}; once(); }
};
}
void Part::start(std::function<void()> a, std::function<void(int)> b)
{
    std::function<void()> first = a, second = [] {};
    Handler<int> h = b;
}
")
  endfunction()
  function(form_member tree)
    plant(${tree} tandro/Kept.h "#pragma once
#include <functional>
class Kept {
    std::function<void()> m_done;
};
")
  endfunction()
  function(form_two_members tree)
    plant(${tree} tandro/Kept.h "#pragma once
#include <functional>
class Kept {
    std::function<void()> m_done, m_failed;
};
")
  endfunction()
  function(form_template_alias tree)
    plant(${tree} tandro/Kept.h "#pragma once
#include \"tandro/Part.h\"
class Kept {
public:
    Handler<QString> m_handler;
};
")
  endfunction()
  function(form_class_of_a_source tree)
    plant(${tree} tandro/Kept.cpp "#include \"tandro/Part.h\"
struct Kept::State {
    int count = 0;
    std::function<void()> onDone;
    void run() { std::function<void()> local; }
};
")
  endfunction()
  expect_pass()
  expect_fail(member "tandro/Kept.h:4: `m_done` keeps a callback")
  expect_fail(two_members "tandro/Kept.h:4: `m_done` keeps a callback;tandro/Kept.h:4: `m_failed` keeps a callback")
  expect_fail(template_alias "tandro/Kept.h:5: `m_handler` keeps a callback (Handler)")
  expect_fail(class_of_a_source "tandro/Kept.cpp:4: `onDone` keeps a callback")

elseif(CHECK STREQUAL "dead_code")
  function(base tree)
    plant(${tree} tandro/Rank.h "#pragma once
namespace Rank {
int best(int a, int b);
}
")
    plant(${tree} tandro/Rank.cpp "#include \"tandro/Rank.h\"
namespace Rank {
int best(int a, int b)
{
    return a > b ? a : b;
}
}
")
    plant(${tree} tandro/Main.cpp "#include \"tandro/Rank.h\"
struct Hit {
    int score;
};
int main()
{
    Hit hit{Rank::best(1, 2)};
    const int score = hit.score;
    return score;
}
")
  endfunction()
  function(form_unnamed tree)
    plant(${tree} tandro/Gone.h "#pragma once\nint gone(int a);\n")
  endfunction()
  # A function only tests call, whose name the product uses for a variable
  # and a field (`Hit::score`, `score` in main).
  function(form_name_of_a_variable tree)
    plant(${tree} tandro/Score.h "#pragma once
namespace Rank {
int score(int a);
}
")
    plant(${tree} tests/ScoreTests.cpp "#include \"tandro/Score.h\"
int main()
{
    return Rank::score(1);
}
")
  endfunction()
  expect_pass()
  expect_fail(unnamed "tandro/Gone.h:2: gone is named only where it is declared")
  expect_fail(name_of_a_variable "tandro/Score.h:3: score is used only by tests and benchmarks")

elseif(CHECK STREQUAL "doc_paths")
  function(base tree)
    plant(${tree} tandro/Rank.h "#pragma once
namespace Rank {
class Ranking {
public:
    int bestOf(int a);
};
}
")
    plant(${tree} docs/ARCHITECTURE.md "# Map

`tandro/Rank.h` holds `Ranking`, `Ranking::bestOf` and `bestOf()`.
")
  endfunction()
  function(form_path tree)
    plant(${tree} docs/ARCHITECTURE.md "# Map\n\n`Ranking`\n`tandro/Gone.h`\n")
  endfunction()
  function(form_upper_camel tree)
    plant(${tree} docs/ARCHITECTURE.md "# Map\n\n`Ranking`\n`Gone`\n")
  endfunction()
  function(form_lower_camel tree)
    plant(${tree} docs/ARCHITECTURE.md "# Map\n\n`bestOf`\n`scoreFolded`\n")
  endfunction()
  expect_pass()
  expect_fail(path "docs/ARCHITECTURE.md:4: `tandro/Gone.h` does not exist")
  expect_fail(upper_camel "docs/ARCHITECTURE.md:4: `Gone` names no type")
  expect_fail(lower_camel "docs/ARCHITECTURE.md:4: `scoreFolded` is no word of the code")

elseif(CHECK STREQUAL "blocking_calls")
  # What only looks like a look-up: a descriptor's fstat, names that end in
  # one, a comment, a string, the pool's own primitive.
  function(base tree)
    plant(${tree} tandro/Open.cpp "// realpath(path) would block here.
void open(int fd, const QString &path)
{
    struct stat st;
    fstat(fd, &st);
    cachedRealpath(path);
    log(\"stat(path) is asked on the pool\");
    PathLookup::kindsOf({path}, this, [](auto) {});
}
")
  endfunction()
  set(_forms)
  foreach(_form IN ITEMS
      "realpath|realpath(path.toLocal8Bit(), nullptr)|realpath("
      "stat|::stat(name, &st)|stat("
      "lstat|lstat(name, &st)|lstat("
      "exists|QFileInfo::exists(path)|QFileInfo::exists("
      "member_exists|QFileInfo(path).exists()|.exists()"
      "canonical|info->canonicalFilePath()|->canonicalFilePath()"
      "listing|QDir(path).entryList()|.entryList("
      "iterator|QDirIterator it(path)|QDirIterator")
    string(REPLACE "|" ";" _parts "${_form}")
    list(GET _parts 0 _name)
    list(GET _parts 1 _call)
    list(GET _parts 2 _said)
    set(_call_of_${_name} "${_call}")
    function(form_${_name} tree)
      string(REGEX REPLACE "^form_" "" _name "${CMAKE_CURRENT_FUNCTION}")
      plant(${tree} tandro/Late.cpp "void late(const QString &path, const char *name)
{
    ${_call_of_${_name}};
}
")
    endfunction()
    list(APPEND _forms "${_name}|${_said}")
  endforeach()
  expect_pass()
  foreach(_entry IN LISTS _forms)
    string(REGEX REPLACE "\\|.*" "" _name "${_entry}")
    string(REGEX REPLACE "^[^|]*\\|" "" _said "${_entry}")
    expect_fail(${_name} "tandro/Late.cpp:3: ${_said} asks the disk")
  endforeach()
endif()

if(_failures GREATER 0)
  message(FATAL_ERROR "${CHECK}: ${_failures} planted case(s) not caught, or the clean tree refused")
endif()
message(STATUS "${CHECK} passes its clean tree and fails on each planted form")
