file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_accented_check"
  "fixtures/accented.bin"
  "zelQuorlamPatch_accented.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_accented_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
