# Empty dependencies file for flush_order_tests.
# This may be replaced when dependencies are built.
