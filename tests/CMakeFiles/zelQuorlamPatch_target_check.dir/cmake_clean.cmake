file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_target_check"
  "zelQuorlamPatch_target.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_target_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
