file(REMOVE_RECURSE
  "zelQuorlamPatch_target"
  "zelQuorlamPatch_target.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_target.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
