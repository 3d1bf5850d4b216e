file(REMOVE_RECURSE
  "CMakeFiles/ruk_game.dir/src/program.cpp.o"
  "CMakeFiles/ruk_game.dir/src/program.cpp.o.d"
  "CMakeFiles/ruk_game.dir/src/scene_loop.cpp.o"
  "CMakeFiles/ruk_game.dir/src/scene_loop.cpp.o.d"
  "libruk_game.a"
  "libruk_game.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_game.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
