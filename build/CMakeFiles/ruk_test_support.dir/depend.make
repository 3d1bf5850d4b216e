# Empty dependencies file for ruk_test_support.
# This may be replaced when dependencies are built.
