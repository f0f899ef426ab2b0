file(REMOVE_RECURSE
  "zelQuorlamUnpatch_odd"
  "zelQuorlamUnpatch_odd.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_odd.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
