# Empty dependencies file for contract_disks_tests.
# This may be replaced when dependencies are built.
