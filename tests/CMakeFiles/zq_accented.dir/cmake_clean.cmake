file(REMOVE_RECURSE
  "CMakeFiles/zq_accented"
  "fixtures/accented.bin"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_accented.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
