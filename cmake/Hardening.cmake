# The hardening Debian builds its packages with: fortified C library calls
# (they need the optimiser, so not in a Debug build, and they get in the way
# of the sanitizers' own checks), a stack protector, and relocations read-only
# and bound at start (relro, bindnow).
add_compile_options(-fstack-protector-strong)
if(NOT KELMARIND_SANITIZE)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
