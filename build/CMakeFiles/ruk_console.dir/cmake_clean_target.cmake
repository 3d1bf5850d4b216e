file(REMOVE_RECURSE
  "libruk_console.a"
)
