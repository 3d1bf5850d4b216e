# Empty dependencies file for ruk.
# This may be replaced when dependencies are built.
