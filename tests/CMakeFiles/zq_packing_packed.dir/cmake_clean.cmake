file(REMOVE_RECURSE
  "CMakeFiles/zq_packing_packed"
  "fixtures/packing.bin"
  "fixtures/packing.packed"
  "packing/manifest.txt"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_packing_packed.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
