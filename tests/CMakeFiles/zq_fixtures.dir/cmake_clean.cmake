file(REMOVE_RECURSE
  "CMakeFiles/zq_fixtures"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_fixtures.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
