file(REMOVE_RECURSE
  "zelQuorlamPatch_accents"
  "zelQuorlamPatch_accents.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_accents.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
