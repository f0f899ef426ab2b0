file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_plain_check"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_plain.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_plain_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
