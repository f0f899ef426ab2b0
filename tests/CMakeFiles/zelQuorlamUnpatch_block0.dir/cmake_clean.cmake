file(REMOVE_RECURSE
  "zelQuorlamUnpatch_block0"
  "zelQuorlamUnpatch_block0.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_block0.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
