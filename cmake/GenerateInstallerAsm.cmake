# Checks the installer file to embed and writes the assembly file that places
# it, byte for byte, into the program's read-only data.
#   cmake -DPAYLOAD=<installer> -DOUTPUT=<file.S> -DREPORT=<file.txt> -P GenerateInstallerAsm.cmake
include(${CMAKE_CURRENT_LIST_DIR}/InstallerPayload.cmake)

zek_check_installer_payload("${PAYLOAD}" size sha256)
file(WRITE "${OUTPUT}"
"/* Generated from ${PAYLOAD}: ${size} bytes, SHA-256 ${sha256}. */
    .section .rdata,\"dr\"
    .globl _innerInstallerBytes
    .balign 16
_innerInstallerBytes:
    .incbin \"${PAYLOAD}\"
_innerInstallerEnd:
    .globl _innerInstallerSize
    .balign 4
_innerInstallerSize:
    .long _innerInstallerEnd - _innerInstallerBytes
")
file(WRITE "${REPORT}" "path: ${PAYLOAD}\nsize: ${size}\nsha256: ${sha256}\n")
message(STATUS "Embedding installer ${PAYLOAD}: ${size} bytes, SHA-256 ${sha256}")
