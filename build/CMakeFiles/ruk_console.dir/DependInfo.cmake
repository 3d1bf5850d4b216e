
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/console/clock.cpp" "CMakeFiles/ruk_console.dir/src/console/clock.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/clock.cpp.o.d"
  "/work/main/src/console/console.cpp" "CMakeFiles/ruk_console.dir/src/console/console.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/console.cpp.o.d"
  "/work/main/src/console/cp437.cpp" "CMakeFiles/ruk_console.dir/src/console/cp437.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/cp437.cpp.o.d"
  "/work/main/src/console/dissolve.cpp" "CMakeFiles/ruk_console.dir/src/console/dissolve.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/dissolve.cpp.o.d"
  "/work/main/src/console/failure.cpp" "CMakeFiles/ruk_console.dir/src/console/failure.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/failure.cpp.o.d"
  "/work/main/src/console/key_decoder.cpp" "CMakeFiles/ruk_console.dir/src/console/key_decoder.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/key_decoder.cpp.o.d"
  "/work/main/src/console/posix_terminal.cpp" "CMakeFiles/ruk_console.dir/src/console/posix_terminal.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/posix_terminal.cpp.o.d"
  "/work/main/src/console/random.cpp" "CMakeFiles/ruk_console.dir/src/console/random.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/random.cpp.o.d"
  "/work/main/src/console/renderer.cpp" "CMakeFiles/ruk_console.dir/src/console/renderer.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/renderer.cpp.o.d"
  "/work/main/src/console/screen.cpp" "CMakeFiles/ruk_console.dir/src/console/screen.cpp.o" "gcc" "CMakeFiles/ruk_console.dir/src/console/screen.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
