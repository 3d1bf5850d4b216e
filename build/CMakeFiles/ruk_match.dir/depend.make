# Empty dependencies file for ruk_match.
# This may be replaced when dependencies are built.
