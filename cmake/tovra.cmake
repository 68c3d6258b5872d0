# Helpers shared by the folder CMakeLists.

# tovra_library(<folder> DEPS <targets...>)
# One static library per code folder, named tovra_<folder>, built from every
# .cpp in the folder tree. Headers are included as "<folder>/<file>.hpp".
function(tovra_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  # A folder's main.cpp is a program entry, not part of its library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(tovra_${folder} STATIC ${sources})
  target_include_directories(tovra_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(tovra_${folder} PUBLIC ${ARG_DEPS})
  target_compile_definitions(tovra_${folder} PUBLIC TOVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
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
  target_compile_definitions(tovra_${folder}_tests PRIVATE
    TOVRA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(tovra_${folder}_tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
