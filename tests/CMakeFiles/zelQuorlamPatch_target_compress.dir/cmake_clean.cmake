file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_target_compress"
  "zelQuorlamPatch_target.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_target_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
