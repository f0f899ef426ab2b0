file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_stacked_compress"
  "fixtures/stacked.bin"
  "zelQuorlamPatch_stacked.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_stacked_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
