file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_packed_compress"
  "fixtures/packing.bin"
  "packing/manifest.txt"
  "zelQuorlamPatch_packed.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_packed_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
