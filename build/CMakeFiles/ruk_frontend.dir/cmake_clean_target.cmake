file(REMOVE_RECURSE
  "libruk_frontend.a"
)
