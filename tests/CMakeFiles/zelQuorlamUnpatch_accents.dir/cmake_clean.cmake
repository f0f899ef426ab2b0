file(REMOVE_RECURSE
  "zelQuorlamUnpatch_accents"
  "zelQuorlamUnpatch_accents.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_accents.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
