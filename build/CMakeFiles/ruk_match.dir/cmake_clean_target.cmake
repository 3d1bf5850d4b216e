file(REMOVE_RECURSE
  "libruk_match.a"
)
