# Empty dependencies file for contract_fake_tests.
# This may be replaced when dependencies are built.
