file(REMOVE_RECURSE
  "CMakeFiles/ruk_match.dir/src/match/scenes.cpp.o"
  "CMakeFiles/ruk_match.dir/src/match/scenes.cpp.o.d"
  "libruk_match.a"
  "libruk_match.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_match.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
