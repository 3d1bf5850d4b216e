file(REMOVE_RECURSE
  "CMakeFiles/ruk_test_support.dir/tests/support/fake_terminal.cpp.o"
  "CMakeFiles/ruk_test_support.dir/tests/support/fake_terminal.cpp.o.d"
  "CMakeFiles/ruk_test_support.dir/tests/support/harness.cpp.o"
  "CMakeFiles/ruk_test_support.dir/tests/support/harness.cpp.o.d"
  "libruk_test_support.a"
  "libruk_test_support.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/ruk_test_support.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
