file(REMOVE_RECURSE
  "CMakeFiles/zq_payload_data"
  "payload/fileset.bin"
  "payload/messages.rc"
  "payload/messages.utf16"
  "payload/standin/manifest.txt"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/zq_payload_data.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
