file(REMOVE_RECURSE
  "libzq_fake.a"
)
