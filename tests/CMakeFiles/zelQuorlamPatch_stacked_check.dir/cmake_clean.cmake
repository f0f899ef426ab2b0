file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_stacked_check"
  "fixtures/stacked.bin"
  "zelQuorlamPatch_stacked.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_stacked_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
