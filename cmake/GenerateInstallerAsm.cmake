# Checks the installer file to embed, copies it into the build and writes the
# assembly file that places the checked copy, byte for byte, into the
# program's read-only data.
#   cmake -DPAYLOAD=<installer> [-DEXPECTED_SHA256=<hash>] -DCOPY=<file>
#         -DOUTPUT=<file.S> -DREPORT=<file.txt> -P GenerateInstallerAsm.cmake
include(${CMAKE_CURRENT_LIST_DIR}/InstallerPayload.cmake)

zek_check_installer_payload("${PAYLOAD}" size sha256 "${EXPECTED_SHA256}")
# What is embedded is the copy, so a change to the original after the check
# cannot reach the program.
file(COPY_FILE "${PAYLOAD}" "${COPY}")
file(SHA256 "${COPY}" copied)
if(NOT copied STREQUAL sha256)
    message(FATAL_ERROR "Installer to embed changed while it was being embedded: ${PAYLOAD}")
endif()
file(WRITE "${OUTPUT}"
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
file(WRITE "${REPORT}" "path: ${PAYLOAD}\nsize: ${size}\nsha256: ${sha256}\n")
message(STATUS "Embedding installer ${PAYLOAD}: ${size} bytes, SHA-256 ${sha256}")
