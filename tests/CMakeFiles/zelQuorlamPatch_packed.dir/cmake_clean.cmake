file(REMOVE_RECURSE
  "zelQuorlamPatch_packed"
  "zelQuorlamPatch_packed.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_packed.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
