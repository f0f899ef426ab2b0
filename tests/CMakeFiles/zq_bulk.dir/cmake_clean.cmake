file(REMOVE_RECURSE
  "CMakeFiles/zq_bulk"
  "bulk/manifest.txt"
  "fixtures/bulk.bin"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_bulk.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
