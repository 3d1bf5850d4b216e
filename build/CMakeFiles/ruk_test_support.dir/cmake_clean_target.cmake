file(REMOVE_RECURSE
  "libruk_test_support.a"
)
