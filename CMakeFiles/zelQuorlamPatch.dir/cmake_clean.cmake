file(REMOVE_RECURSE
  "staging/zelQuorlamPatch"
  "staging/zelQuorlamPatch.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
