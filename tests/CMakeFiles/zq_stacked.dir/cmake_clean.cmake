file(REMOVE_RECURSE
  "CMakeFiles/zq_stacked"
  "fixtures/stacked.bin"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_stacked.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
