# The leak checker's one list of the system libraries' own leaks: built into
# the programs (platform/loader) and handed to every CTest run, with the
# programs' own default of not printing the table of matched suppressions,
# so a run under CTest reports what a run by hand reports.
set(TARVIK_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/platform/loader/lsan.supp)
set(TARVIK_LSAN_OPTIONS "suppressions=${TARVIK_LSAN_SUPPRESSIONS}:print_suppressions=0")

# The source files of a target folder: every file matching the given
# extensions in the folder and its subfolders, except those under a subfolder
# with its own CMakeLists.txt (that one is a target of its own) and those
# another target of the same folder already took by naming them.
function(_tarvik_sources out folder extensions)
  set(patterns "")
  foreach(ext ${extensions})
    list(APPEND patterns "${folder}/*.${ext}")
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS "${folder}/*/CMakeLists.txt")
  foreach(lists ${nested})
    get_filename_component(sub ${lists} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub}/")
  endforeach()
  get_property(claimed DIRECTORY PROPERTY TARVIK_CLAIMED_SOURCES)
  if(claimed)
    list(REMOVE_ITEM sources ${claimed})
  endif()
  list(SORT sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A static library with its include root and dependencies. With SOURCES it
# takes those files (relative to the calling folder) and no other target of
# the folder builds them; without, it takes what _tarvik_sources finds.
function(_tarvik_library name include_root extensions)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources "")
    foreach(src ${ARG_SOURCES})
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND sources ${path})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY TARVIK_CLAIMED_SOURCES ${sources})
  else()
    _tarvik_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} "${extensions}")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "${name}: no source file in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${include_root})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# tarvik_module(NAME [DEPS ...] [PRIVATE_DEPS ...] [SOURCES ...])
# One static library per engine module: every .cpp of the calling folder and
# its subfolders (a subfolder with its own CMakeLists.txt is a target of its
# own); headers are reached as "<module>/<header>" from src/. A folder may
# hold a second, smaller target that names its SOURCES; it must come first.
function(tarvik_module name)
  _tarvik_library(${name} ${CMAKE_SOURCE_DIR}/src "cpp" ${ARGN})
endfunction()

# tarvik_platform(NAME [DEPS ...] [PRIVATE_DEPS ...] [SOURCES ...])
# A platform stand-in library: every .cpp/.c of the calling folder and its
# subfolders; headers are reached as "<folder>/<header>" from platform/.
function(tarvik_platform name)
  _tarvik_library(${name} ${CMAKE_SOURCE_DIR}/platform "cpp;c" ${ARGN})
endfunction()

# Adds every folder below `parent` that has a CMakeLists.txt, looking through
# folders without one (their sources belong to the target above them). A
# folder its parent added by hand is not added twice.
function(_tarvik_add_nested owner parent)
  file(GLOB children LIST_DIRECTORIES true "${parent}/*")
  list(SORT children)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    if(EXISTS ${child}/CMakeLists.txt)
      get_property(added DIRECTORY ${owner} PROPERTY SUBDIRECTORIES)
      if(NOT child IN_LIST added)
        tarvik_add_folder(${child})
      endif()
    else()
      _tarvik_add_nested(${owner} ${child})
    endif()
  endforeach()
endfunction()

# tarvik_add_folder(FOLDER)
# add_subdirectory for a module or stand-in folder, then for its subfolders
# that are targets of their own. A folder without CMakeLists.txt is an error:
# it would otherwise not build without a word.
function(tarvik_add_folder folder)
  get_filename_component(folder ${folder} ABSOLUTE)
  if(NOT EXISTS ${folder}/CMakeLists.txt)
    message(FATAL_ERROR "${folder} has no CMakeLists.txt; every folder here is a target")
  endif()
  add_subdirectory(${folder})
  _tarvik_add_nested(${folder} ${folder})
endfunction()

# tarvik_add_folders(PARENT)
# Every folder directly below PARENT, in name order, through tarvik_add_folder.
# Link order does not depend on it: CMake resolves target names at the end.
function(tarvik_add_folders parent)
  file(GLOB children LIST_DIRECTORIES true "${parent}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      tarvik_add_folder(${child})
    endif()
  endforeach()
endfunction()

# tarvik_test(NAME [MAIN_ONLY] [TIMEOUT SECONDS] [SHARDS N] LIBS ... [SOURCES ...])
# One GoogleTest executable; without SOURCES it takes every *_test.cpp of the
# calling folder. It links the test support library, whose main runs every
# test in a scratch folder of its own under the build tree (with MAIN_ONLY,
# that main and the support headers alone); tests see TARVIK_SOURCE_DIR and
# TARVIK_TEST_DIR (this folder of the source tree). CTest stops it after
# TIMEOUT seconds, twenty minutes when not given.
# With SHARDS, CTest runs the program as N entries side by side, NAME_1ofN to
# NAME_NofN, each a share of its tests (GoogleTest's GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX: every Nth test of the list) with TIMEOUT of its own, so
# a long program takes a core each share, not one core for all of its time.
# `ctest -R NAME` still runs the whole program; `ctest -N` lists the shares.
# What CTest is told a long entry costs, where it has not yet timed it.
set(TARVIK_LONG_TEST_COST 1000)
function(tarvik_test name)
  cmake_parse_arguments(ARG "MAIN_ONLY" "TIMEOUT;SHARDS" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 1200)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  set(support test_support)
  if(ARG_MAIN_ONLY)
    set(support test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TARVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVIK_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TARVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One CTest entry per executable, or per share of it: a test process starts
  # once, not once a case.
  set(entries ${name})
  if(ARG_SHARDS GREATER 1)
    set(entries "")
    foreach(share RANGE 1 ${ARG_SHARDS})
      list(APPEND entries ${name}_${share}of${ARG_SHARDS})
    endforeach()
  endif()
  # A test process once hung at exit, the headless GL renderer joining its
  # worker threads while the texture compressor's OpenMP pool was alive:
  # tests draw on the calling thread and compress on one.
  # A test that runs on (a load that is not cut, a wait that is never
  # answered) fails at its limit instead of holding the run. Most programs
  # take well under a minute checked on a quiet machine, and up to ten times
  # as long beside a build of the tree (load 30 on eight cores): twenty
  # minutes leaves them room. A program of more than a minute has a limit of
  # its own, or is split: into programs (as the shell's tests are) or into
  # SHARDS.
  # TARVIK_TEST_WATCH_END: a program that ends before its last test fails,
  # whatever its status (the tests' main, tests/support/main.cpp).
  set(environment "TARVIK_TEST_WATCH_END=1;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=0;OMP_NUM_THREADS=1;LSAN_OPTIONS=${TARVIK_LSAN_OPTIONS}")
  set(index 0)
  foreach(entry ${entries})
    add_test(NAME ${entry} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(variables ${environment})
    if(ARG_SHARDS GREATER 1)
      list(APPEND variables GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
      math(EXPR index "${index} + 1")
      # The long programs' shares start first: CTest, knowing no times of
      # its own yet (a fresh build folder), starts the costliest first.
      set_tests_properties(${entry} PROPERTIES COST ${TARVIK_LONG_TEST_COST})
    endif()
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${variables}" TIMEOUT ${ARG_TIMEOUT})
  endforeach()
endfunction()

# Every program and generated file of the targets defined in FOLDER and the
# folders added below it: executables and custom targets (libraries come as
# their dependencies).
function(_tarvik_programs_below out folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "UTILITY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subfolders})
    _tarvik_programs_below(below ${sub})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# tarvik_tests_target()
# The target `tarvik_tests`, called at the end of the top folder: what CTest
# runs and nothing more, for a test run to build
# (`cmake --build B --target tarvik_tests`): every program of tests/ (the
# test programs and the helpers they start) and of tools/ and examples/ (the
# tool and the sample game, which tests start as a user does). Benchmarks
# and fuzzers stay out. A test added anywhere below those folders joins it
# by itself.
function(tarvik_tests_target)
  set(programs "")
  get_property(folders DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
    if(relative MATCHES "^(tests|tools|examples)(/|$)")
      _tarvik_programs_below(found ${folder})
      list(APPEND programs ${found})
    endif()
  endforeach()
  add_custom_target(tarvik_tests)
  if(programs)
    add_dependencies(tarvik_tests ${programs})
  endif()
endfunction()
