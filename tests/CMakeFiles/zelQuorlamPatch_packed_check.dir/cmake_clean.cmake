file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_packed_check"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_packed.checked"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_packed_check.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
