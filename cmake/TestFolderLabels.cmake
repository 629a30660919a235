# Gives each GoogleTest case of one test executable the label of the folder
# its suite is written in, beside the deliverable's: a case of
# tests/tandro/Menus/ is labelled "tandro" and "Menus", so `ctest -L Menus`
# runs the menu tests. A case written directly in tests/<Deliverable>/ keeps
# the deliverable's label only.
#
# Run by ctest, not by cmake: tests/CMakeLists.txt adds to the test files,
# after the executable's discovered cases,
#   include(cmake/TestFolderLabels.cmake)
#   tandro_label_tests_by_folder(<Deliverable> <path of tests/<Deliverable>> "${<executable>_TESTS}")
# The suites are read from the sources each time, so a suite added to a file
# is labelled without a new cmake run.

function(tandro_label_tests_by_folder deliverable folder tests)
  file(GLOB _subfolders LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  foreach(_subfolder IN LISTS _subfolders)
    if(NOT IS_DIRECTORY "${folder}/${_subfolder}")
      continue()
    endif()
    file(GLOB_RECURSE _files "${folder}/${_subfolder}/*.cpp" "${folder}/${_subfolder}/*.h")
    foreach(_file IN LISTS _files)
      file(STRINGS "${_file}" _lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
      foreach(_line IN LISTS _lines)
        if(_line MATCHES "\\([ \t]*([A-Za-z0-9_]+)")
          set(_folder_of_${CMAKE_MATCH_1} "${_subfolder}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  set(_labelled)
  foreach(_test IN LISTS tests)
    # Suite.Case, Prefix/Suite.Case/Parameter, Suite.Case<Type>
    if(NOT _test MATCHES "^([^./]*/)?([A-Za-z0-9_]+)\\.")
      continue()
    endif()
    set(_subfolder "${_folder_of_${CMAKE_MATCH_2}}")
    if(_subfolder)
      list(APPEND _tests_in_${_subfolder} "${_test}")
      list(APPEND _labelled "${_subfolder}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _labelled)
  foreach(_subfolder IN LISTS _labelled)
    set_tests_properties(${_tests_in_${_subfolder}} PROPERTIES LABELS "${deliverable};${_subfolder}")
  endforeach()
endfunction()
