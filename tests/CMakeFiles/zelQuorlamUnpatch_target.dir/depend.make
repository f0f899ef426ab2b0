# Empty dependencies file for zelQuorlamUnpatch_target.
# This may be replaced when dependencies are built.
