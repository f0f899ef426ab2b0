# Empty compiler generated dependencies file for zelQuorlamUnpatch_hostile.
# This may be replaced when dependencies are built.
