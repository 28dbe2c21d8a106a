# zek_check_installer_payload(<path> <size-var> <sha256-var> [<expected sha256>])
# Stops with a message naming the path when the file is missing, empty or not
# a Windows executable (it must begin with "MZ"), and, when an expected
# SHA-256 is given, when the file's SHA-256 is another one.
function(zek_check_installer_payload path size_var sha_var)
    if(NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "Installer to embed must be given as an absolute path: ${path}")
    endif()
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "Installer to embed does not exist: ${path}")
    endif()
    file(SIZE "${path}" size)
    if(size EQUAL 0)
        message(FATAL_ERROR "Installer to embed is empty: ${path}")
    endif()
    file(READ "${path}" head LIMIT 2 HEX)
    if(NOT head STREQUAL "4d5a")
        message(FATAL_ERROR "Installer to embed is not a Windows executable (it does not begin with \"MZ\"): ${path}")
    endif()
    file(SHA256 "${path}" sha256)
    if(ARGC GREATER 3 AND NOT "${ARGV3}" STREQUAL "")
        string(TOLOWER "${ARGV3}" expected)
        string(LENGTH "${expected}" length)
        if(NOT expected MATCHES "^[0-9a-f]+$" OR NOT length EQUAL 64)
            message(FATAL_ERROR "ZEK_INNER_INSTALLER_SHA256 is not a SHA-256 (64 hexadecimal digits): ${ARGV3}")
        endif()
        if(NOT sha256 STREQUAL expected)
            message(FATAL_ERROR "Installer to embed is not the one expected: ${path}\n"
                                "  its SHA-256:                 ${sha256}\n"
                                "  ZEK_INNER_INSTALLER_SHA256:  ${expected}")
        endif()
    endif()
    set(${size_var} "${size}" PARENT_SCOPE)
    set(${sha_var} "${sha256}" PARENT_SCOPE)
endfunction()

# zek_warn_if_unlike_product_installer(<path> <size>)
# The product's 2.2.0 installer is an Inno Setup installer (it begins with
# "MZP") of 1,081,574 bytes; a file of another form is likely the wrong one.
function(zek_warn_if_unlike_product_installer path size)
    file(READ "${path}" head LIMIT 3 HEX)
    if(NOT head STREQUAL "4d5a50")
        message(WARNING "Installer to embed does not begin with \"MZP\" as the product's 2.2.0 "
                        "Inno Setup installer does; is it the right file? ${path}")
    endif()
    if(NOT size EQUAL 1081574)
        message(WARNING "Installer to embed is ${size} bytes long, the product's 2.2.0 installer "
                        "1,081,574; is it the right file? ${path}")
    endif()
endfunction()
