# Empty dependencies file for ruk_game.
# This may be replaced when dependencies are built.
