# Empty compiler generated dependencies file for zelQuorlamUnpatch_plain.
# This may be replaced when dependencies are built.
