file(REMOVE_RECURSE
  "zelQuorlamUnpatch_block1"
  "zelQuorlamUnpatch_block1.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_block1.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
