file(REMOVE_RECURSE
  "zelQuorlamUnpatch_target"
  "zelQuorlamUnpatch_target.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_target.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
