# Empty compiler generated dependencies file for contract_tests.
# This may be replaced when dependencies are built.
