file(REMOVE_RECURSE
  "zelQuorlamPatch_accented"
  "zelQuorlamPatch_accented.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_accented.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
