file(REMOVE_RECURSE
  "libruk_game.a"
)
