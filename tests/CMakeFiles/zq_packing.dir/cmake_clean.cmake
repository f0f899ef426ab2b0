file(REMOVE_RECURSE
  "CMakeFiles/zq_packing"
  "fixtures/packing.bin"
  "packing/manifest.txt"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_packing.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
