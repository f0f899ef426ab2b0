file(REMOVE_RECURSE
  "zelQuorlamPatch_block0"
  "zelQuorlamPatch_block0.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_block0.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
