file(REMOVE_RECURSE
  "CMakeFiles/ruk_frontend.dir/src/frontend/logo_cycle.cpp.o"
  "CMakeFiles/ruk_frontend.dir/src/frontend/logo_cycle.cpp.o.d"
  "CMakeFiles/ruk_frontend.dir/src/frontend/scenes.cpp.o"
  "CMakeFiles/ruk_frontend.dir/src/frontend/scenes.cpp.o.d"
  "libruk_frontend.a"
  "libruk_frontend.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_frontend.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
