file(REMOVE_RECURSE
  "libruk_records.a"
)
