# Helpers shared by every folder's CMakeLists.txt.

function(kelvaro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KELVARO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  kelvaro_lock_checks(${target})
endfunction()

# The lock annotations are checked on the client and the server (src/, server/). Tests and
# benchmarks are left out: they drive the single-threaded paths directly, without the locks.
function(kelvaro_lock_checks target)
  get_target_property(folder ${target} SOURCE_DIR)
  if(KELVARO_THREAD_SAFETY AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"
     AND folder MATCHES "^${PROJECT_SOURCE_DIR}/(src|server)(/|$)")
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
endfunction()

# kelvaro_library(NAME <target> [DEPS <targets>...])
# A static library of every .cpp below the calling folder. Headers are included from the
# parent folder, so code writes #include "platform/json_store.h".
function(kelvaro_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  kelvaro_warnings(${ARG_NAME})
endfunction()

# kelvaro_test(NAME <target> [LIBS <targets>...])
# One GoogleTest program of every .cpp in the calling folder, registered with ctest. Tests run
# headless: tests/support/test_environment.cpp sets the SDL dummy drivers unless already set.
function(kelvaro_test)
  cmake_parse_arguments(ARG "" "NAME" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} kelvaro_test_support GTest::gmock GTest::gtest_main)
  kelvaro_warnings(${ARG_NAME})
  # The test programs set their own environment (headless SDL drivers, the source and build
  # folders) before main: gtest_discover_tests passes only the first entry of an
  # ENVIRONMENT list through to ctest.
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
