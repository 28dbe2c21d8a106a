# zek_add_setup_program(<target> OUTPUT_NAME <name> PAYLOAD <installer> [PAYLOAD_TARGET <target>])
# Links the setup program around the given installer file. PAYLOAD_TARGET
# names the target that builds the installer, when the build makes it.
function(zek_add_setup_program target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME;PAYLOAD;PAYLOAD_TARGET" "" ${ARGN})
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.S")
    set(report "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.txt")
    add_custom_command(
        OUTPUT "${asm}" "${report}"
        COMMAND ${CMAKE_COMMAND} -DPAYLOAD=${ARG_PAYLOAD} -DOUTPUT=${asm} -DREPORT=${report}
                -P ${PROJECT_SOURCE_DIR}/cmake/GenerateInstallerAsm.cmake
        DEPENDS "${ARG_PAYLOAD}" ${ARG_PAYLOAD_TARGET}
                ${PROJECT_SOURCE_DIR}/cmake/GenerateInstallerAsm.cmake
                ${PROJECT_SOURCE_DIR}/cmake/InstallerPayload.cmake
        COMMENT "Embedding installer ${ARG_PAYLOAD}"
        VERBATIM)
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${ARG_PAYLOAD}")

    add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/main/main.cpp "${asm}")
    target_link_libraries(${target} PRIVATE zek_setup)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
    target_link_options(${target} PRIVATE -s
        -Wl,--major-os-version,6,--minor-os-version,1
        -Wl,--major-subsystem-version,6,--minor-subsystem-version,1
        -Wl,--dynamicbase,--nxcompat,--tsaware,--no-insert-timestamp)
endfunction()
