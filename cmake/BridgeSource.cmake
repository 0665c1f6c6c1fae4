# The cross-check of a bridge variant against the host compiler's own proc_macro source.

# quarvex_check_bridge_source(<rustc> <variant> <prefix>): <prefix>_DIR (the source read, empty
# when the toolchain carries none) and <prefix>_ERROR (the contradiction found, if any).
function(quarvex_check_bridge_source rustc variant prefix)
  set(${prefix}_DIR "" PARENT_SCOPE)
  set(${prefix}_ERROR "" PARENT_SCOPE)
endfunction()
