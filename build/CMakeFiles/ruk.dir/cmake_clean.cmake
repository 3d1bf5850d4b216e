file(REMOVE_RECURSE
  "CMakeFiles/ruk.dir/src/main.cpp.o"
  "CMakeFiles/ruk.dir/src/main.cpp.o.d"
  "ruk"
  "ruk.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
