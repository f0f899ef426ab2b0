# Empty dependencies file for zelQuorlamUnpatch_accented.
# This may be replaced when dependencies are built.
