file(REMOVE_RECURSE
  "CMakeFiles/ruk_bench.dir/bench/bench.cpp.o"
  "CMakeFiles/ruk_bench.dir/bench/bench.cpp.o.d"
  "ruk_bench"
  "ruk_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
