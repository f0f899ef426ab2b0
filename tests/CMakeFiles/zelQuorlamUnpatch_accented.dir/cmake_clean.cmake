file(REMOVE_RECURSE
  "zelQuorlamUnpatch_accented"
  "zelQuorlamUnpatch_accented.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_accented.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
