file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_check"
  "payload/fileset.bin"
  "payload/standin/manifest.txt"
  "zelQuorlamPatch.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
