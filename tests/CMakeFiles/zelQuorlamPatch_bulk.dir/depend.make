# Empty dependencies file for zelQuorlamPatch_bulk.
# This may be replaced when dependencies are built.
