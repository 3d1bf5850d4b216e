# Empty dependencies file for ruk_console.
# This may be replaced when dependencies are built.
