file(REMOVE_RECURSE
  "libzq_core_small.a"
)
