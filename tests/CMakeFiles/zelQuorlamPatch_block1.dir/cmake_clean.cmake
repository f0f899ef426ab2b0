file(REMOVE_RECURSE
  "zelQuorlamPatch_block1"
  "zelQuorlamPatch_block1.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_block1.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
