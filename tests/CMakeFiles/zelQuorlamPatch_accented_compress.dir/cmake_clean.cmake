file(REMOVE_RECURSE
  "CMakeFiles/zelQuorlamPatch_accented_compress"
  "fixtures/accented.bin"
  "zelQuorlamPatch_accented.packed"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zelQuorlamPatch_accented_compress.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
