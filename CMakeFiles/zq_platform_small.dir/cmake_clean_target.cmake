file(REMOVE_RECURSE
  "libzq_platform_small.a"
)
