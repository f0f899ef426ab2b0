file(REMOVE_RECURSE
  "zelQuorlamPatch_truncated"
  "zelQuorlamPatch_truncated.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_truncated.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
