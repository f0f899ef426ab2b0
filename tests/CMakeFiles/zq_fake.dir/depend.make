# Empty dependencies file for zq_fake.
# This may be replaced when dependencies are built.
