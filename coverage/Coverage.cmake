# The coverage build (preset "coverage", scripts/coverage.sh): everything it
# compiles counts the lines and branches it runs, so that the program's code
# counts as run whether a setup program or a test program ran it. It is
# unoptimised, so that a one-line `if (x) return error;` shows whether its
# return ran. Each instrumented program writes its counts when it ends, also
# through ExitProcess (exitafterdump.c). The sources are the same.
add_compile_options(--coverage -O0)
add_link_options(--coverage -Wl,--wrap=_imp__ExitProcess@4)
add_library(zek_coverage_exit STATIC ${CMAKE_CURRENT_LIST_DIR}/exitafterdump.c)
# Every program linked after this point takes the object when it calls
# ExitProcess.
link_libraries(zek_coverage_exit)
