file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_block0_compress"
  "zelQuorlamPatch_block0.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_block0_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
