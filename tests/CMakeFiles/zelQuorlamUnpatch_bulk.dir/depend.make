# Empty dependencies file for zelQuorlamUnpatch_bulk.
# This may be replaced when dependencies are built.
