file(REMOVE_RECURSE
  "zelQuorlamUnpatch_packed"
  "zelQuorlamUnpatch_packed.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_packed.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
