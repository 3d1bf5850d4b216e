# The game for the Windows console, and its tests under wine: ./scripts/windows [test]

file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
list(FILTER windows_sources EXCLUDE REGEX "/windows_main\\.cpp$")
add_library(ruk_windows STATIC ${windows_sources})
target_include_directories(ruk_windows PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(ruk_windows PUBLIC ruk_console ruk_winners)

add_executable(ruk ${CMAKE_SOURCE_DIR}/src/platform/windows/windows_main.cpp)
target_link_libraries(ruk PRIVATE ruk_program ruk_windows)
# One program that needs no DLL beside it; stripped, as it goes in the zip.
target_link_options(ruk PRIVATE -static $<$<CONFIG:Release>:-s>)

if(NOT RUK_TESTS)
  return()
endif()
enable_testing()

set(RUK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest package)")
if(NOT EXISTS ${RUK_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are missing at ${RUK_GTEST_SOURCE} (apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${RUK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Tests of what only POSIX has: tests/platform/posix (the terminal, the terminfo file search,
# the data folder, the winners file's POSIX store). The test command prints the list.
file(WRITE ${CMAKE_BINARY_DIR}/left-out.txt "tests/platform/posix/*\n")

ruk_test_support(PLATFORM ruk_windows GTEST gtest)
ruk_test_suites(SUITES ${RUK_SHARED_TEST_SUITES} platform/windows MAIN gtest_main LABEL windows
                LINK_OPTIONS -static)

# The zip that scripts/windows makes beside ruk.exe.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME windows.zip COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/windows/zip_test.py
                                 ${CMAKE_BINARY_DIR}/ruk-windows.zip)
set_tests_properties(windows.zip PROPERTIES SKIP_RETURN_CODE 77)

# What the end-to-end test reads of the console before and after a game.
add_executable(console_state ${CMAKE_SOURCE_DIR}/tests/e2e/console_state.cpp)
target_link_options(console_state PRIVATE -static)
