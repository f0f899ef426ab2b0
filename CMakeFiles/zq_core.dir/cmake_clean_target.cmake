file(REMOVE_RECURSE
  "libzq_core.a"
)
