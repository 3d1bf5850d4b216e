file(REMOVE_RECURSE
  "CMakeFiles/ruk_console.dir/src/console/clock.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/clock.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/console.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/console.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/cp437.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/cp437.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/dissolve.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/dissolve.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/failure.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/failure.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/key_decoder.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/key_decoder.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/posix_terminal.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/posix_terminal.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/random.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/random.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/renderer.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/renderer.cpp.o.d"
  "CMakeFiles/ruk_console.dir/src/console/screen.cpp.o"
  "CMakeFiles/ruk_console.dir/src/console/screen.cpp.o.d"
  "libruk_console.a"
  "libruk_console.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_console.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
