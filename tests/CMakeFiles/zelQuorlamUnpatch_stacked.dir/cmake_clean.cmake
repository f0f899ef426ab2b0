file(REMOVE_RECURSE
  "zelQuorlamUnpatch_stacked"
  "zelQuorlamUnpatch_stacked.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_stacked.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
