file(REMOVE_RECURSE
  "zelQuorlamUnpatch_bulk"
  "zelQuorlamUnpatch_bulk.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_bulk.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
