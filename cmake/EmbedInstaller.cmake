# Checks the installer file to embed and assembles it, byte for byte, into an
# object file for the program's read-only data, all in this one step: the
# object is made from a copy in the build whose SHA-256 is checked right
# before and right after it is assembled, so that only checked bytes reach
# the program, whatever happens to the copy before or after this step.
# It records the SHA-256 it checked in CHECKED, for the check of the finished
# image when no SHA-256 is pinned.
#   cmake -DPAYLOAD=<installer> [-DEXPECTED_SHA256=<hash>] -DASSEMBLER=<compiler>
#         -DCOPY=<file> -DSOURCE=<file.S> -DOBJECT=<file.obj> -DCHECKED=<file>
#         -P EmbedInstaller.cmake
include(${CMAKE_CURRENT_LIST_DIR}/InstallerPayload.cmake)

zek_check_installer_payload("${PAYLOAD}" size sha256 "${EXPECTED_SHA256}")
if(EXPECTED_SHA256)
    set(checked_against "ZEK_INNER_INSTALLER_SHA256: ")
else()
    set(checked_against "the installer's SHA-256:    ")
endif()

function(zek_check_copy when)
    file(SHA256 "${COPY}" copied)
    if(NOT copied STREQUAL sha256)
        file(REMOVE "${OBJECT}")
        message(FATAL_ERROR "Installer copy changed ${when}, nothing embedded: ${COPY}\n"
                            "  its SHA-256:                 ${copied}\n"
                            "  ${checked_against} ${sha256}")
    endif()
endfunction()

file(REMOVE "${OBJECT}" "${CHECKED}")
file(COPY_FILE "${PAYLOAD}" "${COPY}")
zek_check_copy("while it was being made")
file(WRITE "${SOURCE}"
"/* Generated from ${PAYLOAD}: ${size} bytes, SHA-256 ${sha256}. */
    .section .rdata,\"dr\"
    .globl _innerInstallerBytes
    .balign 16
_innerInstallerBytes:
    .incbin \"${COPY}\"
_innerInstallerEnd:
    .globl _innerInstallerSize
    .balign 4
_innerInstallerSize:
    .long _innerInstallerEnd - _innerInstallerBytes
")
execute_process(COMMAND "${ASSEMBLER}" -c "${SOURCE}" -o "${OBJECT}" RESULT_VARIABLE assembled)
if(NOT assembled EQUAL 0)
    file(REMOVE "${OBJECT}")
    message(FATAL_ERROR "Could not assemble the installer to embed (${assembled}): ${SOURCE}")
endif()
zek_check_copy("while it was being assembled")
file(WRITE "${CHECKED}" "${sha256}\n")
