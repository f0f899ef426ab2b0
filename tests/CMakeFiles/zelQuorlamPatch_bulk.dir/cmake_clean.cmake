file(REMOVE_RECURSE
  "zelQuorlamPatch_bulk"
  "zelQuorlamPatch_bulk.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_bulk.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
