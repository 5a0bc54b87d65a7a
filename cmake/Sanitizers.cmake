# KELMARIND_SANITIZE builds everything with the given sanitizers, for example
# "address,undefined" or "thread" (scripts/test.sh uses separate build
# folders for them). Empty: a normal build.
set(KELMARIND_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...)")
if(KELMARIND_SANITIZE)
  add_compile_options(-fsanitize=${KELMARIND_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KELMARIND_SANITIZE})
  if(KELMARIND_SANITIZE MATCHES "undefined")
    # A finding fails the test instead of only printing a line.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
