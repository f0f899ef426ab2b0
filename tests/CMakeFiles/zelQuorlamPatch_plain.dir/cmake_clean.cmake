file(REMOVE_RECURSE
  "zelQuorlamPatch_plain"
  "zelQuorlamPatch_plain.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang ASM CXX)
  include(CMakeFiles/zelQuorlamPatch_plain.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
