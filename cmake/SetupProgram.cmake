# The program's application manifest, the one resource of the setup program.
add_library(zek_program_manifest OBJECT ${PROJECT_SOURCE_DIR}/resources/manifest.rc)
set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/manifest.rc PROPERTIES
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/setup.manifest)

# zek_add_setup_program(<target> OUTPUT_NAME <name> PAYLOAD <installer>
#                       [PAYLOAD_SHA256 <hash>] [PAYLOAD_TARGET <target>] [SOURCES <files...>])
# Links the setup program around the given installer file, which must have
# the SHA-256 PAYLOAD_SHA256 when that is given. PAYLOAD_TARGET names the
# target that builds the installer, when the build makes it. SOURCES are
# linked in before the program's library, so they can stand in for a part of it.
function(zek_add_setup_program target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME;PAYLOAD;PAYLOAD_SHA256;PAYLOAD_TARGET" "SOURCES" ${ARGN})
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.bin")
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.S")
    set(object "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.obj")
    set(report "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.txt")
    # One step checks the installer and assembles it; the program links the
    # object it made, never a file that a later step could pick up unchecked.
    add_custom_command(
        OUTPUT "${object}" "${copy}" "${asm}" "${report}"
        COMMAND ${CMAKE_COMMAND} -DPAYLOAD=${ARG_PAYLOAD} -DEXPECTED_SHA256=${ARG_PAYLOAD_SHA256}
                -DASSEMBLER=${CMAKE_ASM_COMPILER} -DCOPY=${copy} -DSOURCE=${asm} -DOBJECT=${object}
                -DREPORT=${report} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedInstaller.cmake
        DEPENDS "${ARG_PAYLOAD}" ${ARG_PAYLOAD_TARGET}
                ${PROJECT_SOURCE_DIR}/cmake/EmbedInstaller.cmake
                ${PROJECT_SOURCE_DIR}/cmake/InstallerPayload.cmake
        COMMENT "Embedding installer ${ARG_PAYLOAD}"
        VERBATIM)
    set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

    add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/main/main.cpp
        ${PROJECT_SOURCE_DIR}/main/terminatehandler.cpp "${object}" ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE zek_program_manifest zek_setup)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
    # No time stamp in the image: the same sources and installer give the
    # same bytes whenever they are built.
    target_link_options(${target} PRIVATE -s
        -Wl,--major-os-version,6,--minor-os-version,1
        -Wl,--major-subsystem-version,6,--minor-subsystem-version,1
        -Wl,--dynamicbase,--nxcompat,--tsaware,--no-insert-timestamp)
endfunction()
