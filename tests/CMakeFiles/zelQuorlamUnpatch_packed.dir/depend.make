# Empty dependencies file for zelQuorlamUnpatch_packed.
# This may be replaced when dependencies are built.
