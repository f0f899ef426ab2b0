file(REMOVE_RECURSE
  "zelQuorlamUnpatch_hostile"
  "zelQuorlamUnpatch_hostile.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamUnpatch_hostile.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
