file(REMOVE_RECURSE
  "CMakeFiles/programs"
  "LICENSE-zstd.txt"
  "ready.txt"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/programs.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
