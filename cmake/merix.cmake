# Helpers that keep each module's CMakeLists.txt to a line or two.
#
#   merix_library(merix_runtime_core DEPS Threads::Threads)
#     a static library of every .cpp in the calling folder (and its listed subfolders), whose
#     headers are included from the repository root ("runtime/core/date.h").
#   merix_tests(test_runtime_core DEPS merix_runtime_core)
#     one GoogleTest program of every .cpp in the calling folder, registered with CTest.
#   merix_tests(test_runtime_data DEPS merix_runtime_data POSTGRES)
#     the same, run after the test cluster of PostgreSQL has started (scripts/pg-cluster; the
#     tests find it through testing::PgServer, tests/support/pg_server.h).
#   merix_tests(test_strings DEPS merix_strings LABELED "memory:StringLimits.*")
#     the same, with the tests that match a GoogleTest filter carrying a CTest label, so that a
#     run can leave them out (ctest -LE memory). Labels in use:
#       memory    exhausts memory on purpose (sanitizers reserve memory of their own)
#       progress  counts on the machine's speed (slow under the sanitizers)
#       qt        starts Qt; given by itself to every test program that links Qt

# The headers nearly every file includes, compiled once and reused: the standard library's most
# used parts, and GoogleTest in the test programs. A precompiled header serves only files compiled
# with its code model, and Qt asks for position-independent code, so the libraries and the test
# programs each share one per kind: with Qt or without. The first target of a kind compiles it.
#
# GCC before 13 does not keep in a precompiled header the diagnostic pragmas with which the
# standard library hides its own false warnings (char_traits.h: -Wstringop-overflow,
# -Wstringop-overread, -Warray-bounds), so they surface in every file that copies a string; there
# the headers are precompiled only on request, and those three warnings are then turned off.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(merix_pch_default OFF)
else()
  set(merix_pch_default ON)
endif()
option(MERIX_PCH "Precompile the standard headers of every library and test program"
       ${merix_pch_default})
if(MERIX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
set(MERIX_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <filesystem> <functional>
    <map> <memory> <mutex> <optional> <string> <string_view> <thread> <utility> <vector>)

# The compiler cache keeps serving the files that include them: it hashes the precompiled header's
# content, so it may leave out its defines, its time and the times of the included files.
if(MERIX_PCH AND CCACHE_PROGRAM)
  list(FIND CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM} at)
  list(INSERT CMAKE_CXX_COMPILER_LAUNCHER ${at}
       CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
endif()

# Unity builds: the sources of a library or test program are compiled in batches, each batch one
# file that includes its members, so that the headers they share are parsed once per batch instead
# of once per file; a cold build costs a third less (half in the thread tree). Batches of
# MERIX_UNITY_BATCH files keep the memory of one compilation low and leave enough batches to keep
# a few cores busy. A file that cannot share its batch is named in its folder with
# merix_unity_skip. The benchmark programs are left alone; so is a target of one source, which
# gains nothing.
option(MERIX_UNITY "Compile the libraries and test programs in batches of sources" ON)
set(MERIX_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")

# merix_unity(<target>): compiles the target in batches once every folder has added its sources.
function(merix_unity target)
  set_property(GLOBAL APPEND PROPERTY MERIX_UNITY_TARGETS ${target})
endfunction()

# merix_unity_skip(<files...>): files of the calling folder compiled by themselves in every target
# that has them (a fuzzing copy of a library, a test program that borrows a file, too).
function(merix_unity_skip)
  foreach(file IN LISTS ARGN)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY MERIX_UNITY_SKIPPED ${file})
  endforeach()
endfunction()

# Called at the end of the top folder, when every target has all of its sources. Each batch is a
# file of the build folder that includes its members by their path from the repository's root, so
# that a checkout in another folder writes the same batches and the compiler cache serves it too
# (CMake's own unity batches name their members by absolute path).
function(merix_unity_apply)
  if(NOT MERIX_UNITY)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY MERIX_UNITY_TARGETS)
  get_property(skipped GLOBAL PROPERTY MERIX_UNITY_SKIPPED)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(kept "")
    set(members "")
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      # A file compiled with settings of its own stays by itself, as in CMake's unity builds.
      set(own "")
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      if(NOT own AND source MATCHES "\\.cpp$" AND NOT path IN_LIST skipped AND NOT relative MATCHES "^\\.\\.")
        list(APPEND members ${relative})
      else()
        list(APPEND kept ${source})
      endif()
    endforeach()
    list(LENGTH members count)
    if(count LESS 2)
      continue()
    endif()
    set(batches "")
    math(EXPR last "(${count} - 1) / ${MERIX_UNITY_BATCH}")
    foreach(index RANGE ${last})
      math(EXPR first "${index} * ${MERIX_UNITY_BATCH}")
      list(SUBLIST members ${first} ${MERIX_UNITY_BATCH} batch_members)
      list(TRANSFORM batch_members PREPEND "#include \"")
      list(TRANSFORM batch_members APPEND "\"\n")
      string(JOIN "" text ${batch_members})
      set(batch ${binary_dir}/unity/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)  # rewritten only when changed
      list(APPEND batches ${batch})
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  endforeach()
endfunction()

# The test programs' own code (fixtures, checks and the expansions of GoogleTest's macros) is
# compiled with little optimization: generating optimized code for it took most of a test tree's
# compile time, and the tests spend their time in the libraries, which keep the build type's
# optimization. -Og (GCC) and -O0 (clang, whose -Og optimizes as -O1) compile a test file in less
# than half the time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(merix_test_optimize_default -Og)
else()
  set(merix_test_optimize_default -O0)
endif()
set(MERIX_TEST_OPTIMIZE ${merix_test_optimize_default} CACHE STRING
    "Optimization of the test programs' own code")

# _merix_precompile(<target> <library|test> <deps...>)
function(_merix_precompile target kind)
  if(NOT MERIX_PCH)
    return()
  endif()
  _merix_links(uses_qt "^Qt6?::" ${ARGN})
  if(uses_qt)
    string(APPEND kind _qt)
  endif()
  get_property(owner GLOBAL PROPERTY MERIX_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    set(headers ${MERIX_PCH_HEADERS})
    if(kind MATCHES "^test")
      list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY MERIX_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

function(merix_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  _merix_precompile(${name} library ${ARG_DEPS})
  merix_unity(${name})
endfunction()

function(merix_tests name)
  cmake_parse_arguments(ARG "POSTGRES" "" "DEPS;LABELED" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${MERIX_TEST_OPTIMIZE})
  merix_unity(${name})

  # A test that asks a question while its thread runs a transaction fails, in every program that
  # can show a message box.
  _merix_links(uses_ui "^merix_runtime_ui$" ${ARG_DEPS})
  if(uses_ui)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ui/pregunta_en_transaccion.cpp)
  endif()

  set(labels)
  _merix_links(uses_qt "^Qt6?::" ${ARG_DEPS})
  if(uses_qt)
    list(APPEND labels qt)
    if(NOT MERIX_TESTS_WITH_QT)
      # Kept as a target (its folder may add to it) but neither built nor run.
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      return()
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY MERIX_TEST_PROGRAMS ${name})
  _merix_precompile(${name} test ${ARG_DEPS})

  # Discovery writes the names it finds into a list per filter; a script of our own, read after
  # it, gives those tests their properties (gtest_discover_tests cannot pass a property whose
  # value is a list, such as two variables of the environment or two labels).
  include(GoogleTest)
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props} "")
  set(rest)  # the tests that carry no label of their own, as a negative GoogleTest filter
  set(part 0)
  foreach(entry IN LISTS ARG_LABELED ITEMS -)
    if(entry STREQUAL "-")
      set(filter "")
      if(rest)
        list(JOIN rest ":" filter)
        set(filter "-${filter}")
      endif()
      set(part_labels ${labels})
    else()
      string(REPLACE ":" ";" parts "${entry}")
      list(POP_FRONT parts label)
      list(JOIN parts ":" filter)
      list(APPEND rest ${filter})
      set(part_labels ${labels} ${label})
    endif()
    math(EXPR part "${part} + 1")
    set(list_var ${name}_tests_${part})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}" TEST_LIST ${list_var})
    set(label_property "")
    if(part_labels)
      set(label_property " LABELS \"${part_labels}\"")
    endif()
    if(ARG_POSTGRES)
      string(APPEND label_property " FIXTURES_REQUIRED postgres")
    endif()
    file(APPEND ${props}
         "foreach(test IN LISTS ${list_var})\n"
         "  set_tests_properties(\"\${test}\" PROPERTIES\n"
         "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8\"${label_property})\n"
         "endforeach()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# Sets `out` to TRUE when any of the targets is, or links directly or through the libraries it
# links, a target whose name matches `pattern`.
function(_merix_links out pattern)
  set(queue ${ARGN})
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "${pattern}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        get_target_property(libs ${item} LINK_LIBRARIES)
        if(libs)
          list(APPEND queue ${libs})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
