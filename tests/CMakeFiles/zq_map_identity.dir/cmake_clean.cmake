file(REMOVE_RECURSE
  "CMakeFiles/zq_map_identity"
  "fixtures/accents.bin"
  "fixtures/block0.bin"
  "fixtures/block1.bin"
  "fixtures/hostile.bin"
  "fixtures/map.bin"
  "fixtures/map_identity.bin"
  "fixtures/odd.bin"
  "fixtures/truncated.bin"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_map_identity.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
