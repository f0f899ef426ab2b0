file(REMOVE_RECURSE
  "libzq_platform.a"
)
