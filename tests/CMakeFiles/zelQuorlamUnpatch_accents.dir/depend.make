# Empty dependencies file for zelQuorlamUnpatch_accents.
# This may be replaced when dependencies are built.
