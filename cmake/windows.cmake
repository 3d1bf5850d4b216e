# The game for the Windows console, and its tests under wine: ./scripts/windows [test]

file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/windows/*.cpp)
list(FILTER windows_sources EXCLUDE REGEX "/windows_main\\.cpp$")
add_library(ruk_windows STATIC ${windows_sources})
target_include_directories(ruk_windows PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(ruk_windows PUBLIC ruk_console)

add_executable(ruk ${CMAKE_SOURCE_DIR}/src/windows/windows_main.cpp)
target_link_libraries(ruk PRIVATE ruk_game ruk_cli ruk_windows)
# One program that needs no DLL beside it; stripped, as it goes in the zip.
target_link_options(ruk PRIVATE -static $<$<CONFIG:Release>:-s>)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/cli/options.cpp APPEND PROPERTY COMPILE_DEFINITIONS RUK_VERSION="${PROJECT_VERSION}")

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

# Tests of what only POSIX has: tests/posix (the terminal, the terminfo file search, the data
# folder, the winners file's POSIX store), and the two that find the terminal's description
# from TERM in terminfo files. The test command prints the list.
file(GLOB left_out_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/posix/*.cpp)
list(APPEND left_out_files
     ${CMAKE_SOURCE_DIR}/tests/console/terminal_profile_test.cpp
     ${CMAKE_SOURCE_DIR}/tests/console/cursor_style_test.cpp)
set(left_out_text "")
foreach(f ${left_out_files})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
  string(APPEND left_out_text "${rel}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/left-out.txt "${left_out_text}")

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(ruk_test_support STATIC ${support_sources})
target_include_directories(ruk_test_support PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(ruk_test_support PUBLIC ruk_game ruk_windows gtest)

foreach(layer console frontend match records windows)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${layer}/*.cpp)
  list(REMOVE_ITEM test_sources ${left_out_files})
  add_executable(test_${layer} ${test_sources})
  target_link_libraries(test_${layer} PRIVATE ruk_test_support gtest_main)
  target_link_options(test_${layer} PRIVATE -static)
  add_test(NAME windows.${layer} COMMAND test_${layer})
  set_tests_properties(windows.${layer} PROPERTIES TIMEOUT 300)
endforeach()
target_compile_definitions(test_console PRIVATE RUK_CONSOLE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/console")

# The zip that scripts/windows makes beside ruk.exe.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME windows.zip COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/windows/zip_test.py
                                 ${CMAKE_BINARY_DIR}/ruk-windows.zip)
set_tests_properties(windows.zip PROPERTIES SKIP_RETURN_CODE 77)

# What the end-to-end test reads of the console before and after a game.
add_executable(console_state ${CMAKE_SOURCE_DIR}/tests/e2e/console_state.cpp)
target_link_options(console_state PRIVATE -static)
