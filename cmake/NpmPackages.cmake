# zek_npm_ci(<pins> <folder> <provides> <comment>)
# Installs the npm packages that package.json and package-lock.json in the
# source folder <pins> pin, with `npm ci`, into <folder> of the build. The
# step's output is <provides>, a file that the packages bring, touched so
# that it is newer than the lock file.
function(zek_npm_ci pins folder provides comment)
    add_custom_command(
        OUTPUT "${provides}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${pins}/package.json" "${pins}/package-lock.json" "${folder}"
        COMMAND npm ci --prefix "${folder}" --no-audit --no-fund --loglevel=error
        COMMAND ${CMAKE_COMMAND} -E touch "${provides}"
        DEPENDS "${pins}/package.json" "${pins}/package-lock.json"
        COMMENT "${comment}"
        VERBATIM)
endfunction()
