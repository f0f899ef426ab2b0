# Empty dependencies file for zelQuorlamUnpatch_stacked.
# This may be replaced when dependencies are built.
