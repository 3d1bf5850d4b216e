file(REMOVE_RECURSE
  "CMakeFiles/ruk_records.dir/src/records/scenes.cpp.o"
  "CMakeFiles/ruk_records.dir/src/records/scenes.cpp.o.d"
  "libruk_records.a"
  "libruk_records.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_records.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
