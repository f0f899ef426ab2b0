file(REMOVE_RECURSE
  "zelQuorlamPatch_odd"
  "zelQuorlamPatch_odd.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_odd.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
