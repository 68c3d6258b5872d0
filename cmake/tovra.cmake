# Helpers shared by the folder CMakeLists.

# The source and fixture folders reach the code through one generated header
# instead of a compile definition on every target, so that only the few files
# that use them depend on where the checkout lies (and compiler caches can be
# shared between checkouts).
set(TOVRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${TOVRA_GENERATED_DIR}/tovra_paths.hpp CONTENT
"#pragma once
#define TOVRA_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\"
#define TOVRA_FIXTURES_DIR \"${CMAKE_SOURCE_DIR}/tests/fixtures\"
")

# tovra_library(<folder> DEPS <targets...>)
# One static library per code folder, named tovra_<folder>, built from every
# .cpp in the folder tree. Headers are included as "<folder>/<file>.hpp".
function(tovra_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  # A folder's main.cpp is a program entry, not part of its library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tovra_${folder} STATIC ${sources})
  target_include_directories(tovra_${folder} PUBLIC ${CMAKE_SOURCE_DIR} ${TOVRA_GENERATED_DIR})
  target_link_libraries(tovra_${folder} PUBLIC ${ARG_DEPS})
endfunction()

# tovra_tests(<folder> DEPS <targets...>)
# One GoogleTest executable per code folder, from tests/<folder>/*.cpp.
function(tovra_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tovra_${folder}_tests ${sources})
  target_link_libraries(tovra_${folder}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Test names carry no folder; the label does: `ctest -L solver`.
  gtest_discover_tests(tovra_${folder}_tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${folder}
    DISCOVERY_TIMEOUT 60)
endfunction()
