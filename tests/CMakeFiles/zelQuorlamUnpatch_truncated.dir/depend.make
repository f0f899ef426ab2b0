# Empty dependencies file for zelQuorlamUnpatch_truncated.
# This may be replaced when dependencies are built.
