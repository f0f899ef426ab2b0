file(REMOVE_RECURSE
  "zelQuorlamUnpatch_plain"
  "zelQuorlamUnpatch_plain.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_plain.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
