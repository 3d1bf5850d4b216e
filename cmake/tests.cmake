# The unit and scene tests, wired the same way on every platform: one test program per folder
# of tests/ (tests/ mirrors src/), over a support library of fakes and the platform's own code.

# ruk_test_support(PLATFORM <library> GTEST <gtest target>)
function(ruk_test_support)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PLATFORM;GTEST" "")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_library(ruk_test_support STATIC ${sources})
  target_include_directories(ruk_test_support PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(ruk_test_support PUBLIC ruk_program ${arg_PLATFORM} ${arg_GTEST})
  # Real terminfo entries and what the emulators were recorded sending.
  target_compile_definitions(ruk_test_support PUBLIC RUK_TERMINAL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/terminal")
endfunction()

# ruk_test_suites(SUITES <folders of tests/> MAIN <gtest_main target> [PREFIX <target prefix>]
#                 [LABEL <ctest label>] [EXCLUDE <files>] [LINK_OPTIONS <options>]
#                 [LAUNCHER <command>] [ARGS <arguments>] [DISCOVER])
# A program per folder, test_<folder> (platform/posix: test_posix). DISCOVER lists every test of
# it in ctest; otherwise the program is one ctest case, <LABEL>.<folder>, run by LAUNCHER.
function(ruk_test_suites)
  cmake_parse_arguments(PARSE_ARGV 0 arg "DISCOVER" "MAIN;PREFIX;LABEL" "SUITES;EXCLUDE;LINK_OPTIONS;LAUNCHER;ARGS")
  foreach(folder ${arg_SUITES})
    get_filename_component(name ${folder} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(arg_EXCLUDE)
      list(REMOVE_ITEM sources ${arg_EXCLUDE})
    endif()
    if(NOT sources)
      continue()
    endif()
    set(target ${arg_PREFIX}test_${name})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ruk_test_support ${arg_MAIN})
    if(arg_LINK_OPTIONS)
      target_link_options(${target} PRIVATE ${arg_LINK_OPTIONS})
    endif()
    if(arg_DISCOVER)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    else()
      if(arg_LAUNCHER)
        add_test(NAME ${arg_LABEL}.${name} COMMAND ${arg_LAUNCHER} $<TARGET_FILE:${target}> ${arg_ARGS})
      else()
        # Named by its target, the program runs under the cross-compiling emulator where there is one.
        add_test(NAME ${arg_LABEL}.${name} COMMAND ${target} ${arg_ARGS})
      endif()
      set_tests_properties(${arg_LABEL}.${name} PROPERTIES TIMEOUT 300 LABELS ${arg_LABEL})
    endif()
  endforeach()
endfunction()

# The folders of tests/ whose tests run on every platform (platform: the shared part of it).
set(RUK_SHARED_TEST_SUITES base terminal screen render console winners game scenes platform)
