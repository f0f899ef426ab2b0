file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_block1_compress"
  "zelQuorlamPatch_block1.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_block1_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
