# Empty dependencies file for ruk_frontend.
# This may be replaced when dependencies are built.
