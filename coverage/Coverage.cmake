# The coverage build (preset "coverage", scripts/coverage.sh): the program's
# library and the programs' own sources count the lines and branches they
# run, unoptimised, so that a one-line `if (x) return error;` shows whether
# its return ran. Each instrumented program writes its counts when it ends,
# also through ExitProcess (exitafterdump.c). Nothing else of the build
# changes.
set(ZEK_COVERAGE_OPTIONS --coverage -O0)
add_link_options(--coverage -Wl,--wrap=_imp__ExitProcess@4)
add_library(zek_coverage_exit STATIC ${CMAKE_CURRENT_LIST_DIR}/exitafterdump.c)
# Every program linked after this point takes the object when it calls
# ExitProcess.
link_libraries(zek_coverage_exit)
