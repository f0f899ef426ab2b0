file(REMOVE_RECURSE
  "staging/zelQuorlamUnpatch"
  "staging/zelQuorlamUnpatch.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
