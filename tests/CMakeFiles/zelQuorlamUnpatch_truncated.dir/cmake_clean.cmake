file(REMOVE_RECURSE
  "zelQuorlamUnpatch_truncated"
  "zelQuorlamUnpatch_truncated.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_truncated.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
