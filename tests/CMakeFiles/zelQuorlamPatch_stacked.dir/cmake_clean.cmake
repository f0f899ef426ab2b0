file(REMOVE_RECURSE
  "zelQuorlamPatch_stacked"
  "zelQuorlamPatch_stacked.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_stacked.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
