file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_compress"
  "payload/fileset.bin"
  "payload/standin/manifest.txt"
  "zelQuorlamPatch.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
