# A static library of every source file of the calling folder, with its
# include root and dependencies.
function(_tarvik_library name include_root patterns)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${include_root})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# tarvik_module(NAME [DEPS ...] [PRIVATE_DEPS ...])
# One static library per engine module: every .cpp of the calling folder;
# headers are reached as "<module>/<header>" from src/.
function(tarvik_module name)
  _tarvik_library(${name} ${CMAKE_SOURCE_DIR}/src "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" ${ARGN})
endfunction()

# tarvik_platform(NAME [DEPS ...] [PRIVATE_DEPS ...])
# A platform stand-in library: every .cpp/.c of the calling folder; headers are
# reached as "<folder>/<header>" from platform/.
function(tarvik_platform name)
  _tarvik_library(${name} ${CMAKE_SOURCE_DIR}/platform
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp;${CMAKE_CURRENT_SOURCE_DIR}/*.c" ${ARGN})
endfunction()

# tarvik_test(NAME LIBS ... [SOURCES ...])
# One GoogleTest executable; without SOURCES it takes every *_test.cpp of the
# calling folder. Tests run in their own folder under the build tree, and see
# TARVIK_SOURCE_DIR and TARVIK_TEST_DIR (this folder of the source tree).
function(tarvik_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TARVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVIK_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TARVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir})
  # One CTest entry per executable: a test process starts once, not once a case.
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${workdir})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
endfunction()
