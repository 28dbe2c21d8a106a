# Signing the setup program, on request: with a code-signing key in a PKCS#12
# file or on a PKCS#11 token, an Authenticode signature of SHA-256 digests,
# timestamped by an RFC 3161 service when one is given. Without a key the
# program stays unsigned. The settings stay in the build folder's cache
# until they are set again (-DZEK_SIGNING_PKCS12= builds unsigned) or the
# build folder is configured afresh (cmake --fresh).
set(ZEK_SIGNING_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing key and its certificate")
set(ZEK_SIGNING_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the token that holds the code-signing key")
set(ZEK_SIGNING_PKCS11_KEY "" CACHE STRING "The code-signing key on the token (a PKCS#11 URI)")
set(ZEK_SIGNING_CERTIFICATE "" CACHE FILEPATH "The token key's code-signing certificate, with its chain (PEM or DER)")
set(ZEK_SIGNING_PASSWORD_FILE "" CACHE FILEPATH
    "File that holds the key's password or the token's PIN; only the signing step reads it")
set(ZEK_SIGNING_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp service that timestamps the signature")
set(ZEK_SIGNING_TIMEOUT 120 CACHE STRING "Seconds that signing, with its timestamp, may take at most")

function(zek_require_signing_file variable)
    set(path "${${variable}}")
    if(IS_ABSOLUTE "${path}" AND NOT IS_DIRECTORY "${path}" AND NOT EXISTS "${path}")
        # EXISTS is false also for a file that this user may not read: ask
        # the system why it cannot be opened.
        execute_process(COMMAND "${ZEK_PYTHON}" -c [[
import sys
try:
    open(sys.argv[1], "rb").close()
except FileNotFoundError:
    pass
except OSError as error:
    sys.exit(error.strerror)
]] "${path}" RESULT_VARIABLE unreadable ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
        if(unreadable)
            message(FATAL_ERROR "${variable} names a file that cannot be read: \"${path}\": ${reason}")
        endif()
    endif()
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        message(FATAL_ERROR "${variable} must name an existing file by its absolute path: \"${path}\"")
    endif()
endfunction()

# zek_signing_arguments(<description> <arguments-var> <files-var>)
# Sets <arguments-var> to the signing arguments of finishprogram.py, for a
# program that Windows shows under <description>, or to "unsigned" when the
# build has no signing key, and <files-var> to the files that the signature
# depends on. Says whether it signs, with which key, and whether it
# timestamps.
function(zek_signing_arguments description arguments_var files_var)
    if(NOT ZEK_SIGNING_PKCS12 AND NOT ZEK_SIGNING_PKCS11_MODULE)
        message(STATUS "Not signing the setup program: no ZEK_SIGNING_PKCS12 or ZEK_SIGNING_PKCS11_MODULE given")
        set(${arguments_var} unsigned PARENT_SCOPE)
        set(${files_var} "" PARENT_SCOPE)
        return()
    endif()
    if(ZEK_SIGNING_PKCS12 AND ZEK_SIGNING_PKCS11_MODULE)
        message(FATAL_ERROR "Give one signing key: ZEK_SIGNING_PKCS12, or ZEK_SIGNING_PKCS11_MODULE "
                            "with ZEK_SIGNING_PKCS11_KEY and ZEK_SIGNING_CERTIFICATE, not both.")
    endif()
    zek_require_signing_file(ZEK_SIGNING_PASSWORD_FILE)
    if(ZEK_SIGNING_PKCS12)
        zek_require_signing_file(ZEK_SIGNING_PKCS12)
        set(key --pkcs12 "${ZEK_SIGNING_PKCS12}")
        set(key_files "${ZEK_SIGNING_PKCS12}")
        set(key_text "${ZEK_SIGNING_PKCS12}")
    else()
        zek_require_signing_file(ZEK_SIGNING_PKCS11_MODULE)
        zek_require_signing_file(ZEK_SIGNING_CERTIFICATE)
        if(NOT ZEK_SIGNING_PKCS11_KEY)
            message(FATAL_ERROR "ZEK_SIGNING_PKCS11_KEY must name the key on the token (a PKCS#11 URI, "
                                "\"pkcs11:object=...;type=private\").")
        endif()
        # The URI goes to the signing step in hexadecimal: its ";" (and
        # "[", "]" or "\") would cut it up, or run it into the arguments
        # after it, in the list of arguments that the build hands on.
        string(HEX "${ZEK_SIGNING_PKCS11_KEY}" key_uri)
        set(key --pkcs11 "${ZEK_SIGNING_PKCS11_MODULE}" ${key_uri} "${ZEK_SIGNING_CERTIFICATE}")
        set(key_files "${ZEK_SIGNING_CERTIFICATE}")
        set(key_text "the token's key ${ZEK_SIGNING_PKCS11_KEY} (certificate ${ZEK_SIGNING_CERTIFICATE})")
    endif()
    if(NOT ZEK_SIGNING_TIMEOUT MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "ZEK_SIGNING_TIMEOUT is not a number of seconds: ${ZEK_SIGNING_TIMEOUT}")
    endif()
    find_program(ZEK_OSSLSIGNCODE osslsigncode REQUIRED DOC "osslsigncode, which signs the setup program")
    find_program(ZEK_OPENSSL openssl REQUIRED DOC "openssl, which reads the signing certificate")

    # The password is read by the signing step alone, from its file, and
    # handed to the signing tools through pipes.
    set(arguments --sign "${description}" --osslsigncode "${ZEK_OSSLSIGNCODE}" --openssl "${ZEK_OPENSSL}"
                  --password-file "${ZEK_SIGNING_PASSWORD_FILE}" --timeout ${ZEK_SIGNING_TIMEOUT} ${key})
    if(ZEK_SIGNING_TIMESTAMP_URL)
        list(APPEND arguments --timestamp "${ZEK_SIGNING_TIMESTAMP_URL}")
        set(timestamped "timestamped by ${ZEK_SIGNING_TIMESTAMP_URL}")
    else()
        set(timestamped "not timestamped: no ZEK_SIGNING_TIMESTAMP_URL given")
    endif()
    message(STATUS "Signing the setup program with ${key_text} (SHA-256, ${timestamped})")
    set(${arguments_var} "${arguments}" PARENT_SCOPE)
    set(${files_var} "${key_files}" PARENT_SCOPE)
endfunction()
