# One interface target carries the warning flags; every target links it.
add_library(pelarion_warnings INTERFACE)
target_compile_options(pelarion_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${PELARION_WERROR}>:-Werror>)
