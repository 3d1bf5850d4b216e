# Empty dependencies file for ruk_records.
# This may be replaced when dependencies are built.
