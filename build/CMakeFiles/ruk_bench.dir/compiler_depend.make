# Empty compiler generated dependencies file for ruk_bench.
# This may be replaced when dependencies are built.
