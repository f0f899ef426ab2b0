file(REMOVE_RECURSE
  "zelQuorlamPatch_hostile"
  "zelQuorlamPatch_hostile.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_hostile.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
