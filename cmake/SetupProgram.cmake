# The program's application manifest, the one resource of the setup program.
add_library(zek_program_manifest OBJECT ${PROJECT_SOURCE_DIR}/resources/manifest.rc)
set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/manifest.rc PROPERTIES
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/setup.manifest)

# Python 3 with its PE reader reads the installer back out of each linked
# setup program.
find_program(ZEK_PYTHON python3 HINTS /usr/bin REQUIRED DOC "Python 3 with the pefile module")
execute_process(COMMAND ${ZEK_PYTHON} -c "import pefile" RESULT_VARIABLE pefile_missing OUTPUT_QUIET ERROR_QUIET)
if(pefile_missing)
    message(FATAL_ERROR "${ZEK_PYTHON} has no PE reader (the module pefile, Debian's python3-pefile), which "
                        "checks the installer inside each setup program it builds: run scripts/install-deps.sh.")
endif()

# Stack cookies, as MSVC's /GS gives them: the target's code checks a guard
# beside each return address of a function with a buffer on its stack.
# Compiled only, never linked with: the link would add GCC's libssp, whose
# static ADVAPI32 import the program does without; platform/stackguard.cpp
# provides the guard and its failure.
function(zek_protect_stack target)
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
endfunction()

# The image's hardening, as a compiler for Windows marks it: ASLR with its
# relocations, DEP, and no SEH handlers (GCC unwinds with DWARF tables, so
# the image registers none, and the loader may refuse any handler claimed in
# it). With no time stamp in the image, the same sources give the same bytes.
function(zek_harden_image target)
    zek_protect_stack(${target})
    target_link_options(${target} PRIVATE -Wl,--dynamicbase,--nxcompat,--no-seh,--no-insert-timestamp)
endfunction()

# Writes the file only when its content changes, so that it is newer than
# what depends on it only then. With [changed], sets that variable to
# whether the file was there with other content.
function(zek_write_if_changed path content)
    set(changed FALSE)
    if(EXISTS "${path}")
        file(READ "${path}" before)
        if(NOT "${before}" STREQUAL "${content}")
            set(changed TRUE)
        endif()
    endif()
    if(NOT EXISTS "${path}" OR changed)
        file(WRITE "${path}" "${content}")
    endif()
    if(ARGC GREATER 2)
        set(${ARGV2} ${changed} PARENT_SCOPE)
    endif()
endfunction()

# Sets <variable> to the path as a make rule writes it.
function(zek_make_path variable path)
    string(REPLACE "$" "$$" path "${path}")
    string(REPLACE " " "\\ " path "${path}")
    string(REPLACE "#" "\\#" path "${path}")
    set(${variable} "${path}" PARENT_SCOPE)
endfunction()

# The settings of a release kit, in a file rewritten only when they change:
# the names and versions that the kit gives, the source folder, whose commit
# it names, and the compiler and linker, named as its tools.
function(zek_release_kit_settings target result)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=ld OUTPUT_VARIABLE linker
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${linker}")
        find_program(linker_path "${linker}" NO_CACHE REQUIRED)
        set(linker "${linker_path}")
    endif()
    set(text [=[{
  "product": "ZEK Firmware Update Tool Setup",
  "product_version": "@PROJECT_VERSION@",
  "installer_name": "ZEK Firmware Update Tool",
  "installer_version": "2.2.0",
  "maker": "ZEK",
  "source": "@PROJECT_SOURCE_DIR@",
  "compiler": "@CMAKE_CXX_COMPILER@",
  "linker": "@linker@"
}
]=])
    string(CONFIGURE "${text}" text @ONLY)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}-kit.json")
    zek_write_if_changed("${file}" "${text}")
    set(${result} "${file}" PARENT_SCOPE)
endfunction()

# zek_add_setup_program(<target> OUTPUT_NAME <name> PAYLOAD <installer>
#                       [PAYLOAD_SHA256 <hash>] [PAYLOAD_TARGET <target>]
#                       [SIGNED_AS <description>] [SOURCES <files...>] [KIT])
# Builds the setup program <name>.exe around the given installer file, which
# must have the SHA-256 PAYLOAD_SHA256 when that is given. PAYLOAD_TARGET
# names the target that builds the installer, when the build makes it.
# SOURCES are linked in before the program's library, so they can stand in
# for a part of it. With SIGNED_AS, the program is signed when the build has
# a signing key (Signing.cmake), under that description. With KIT, the
# release kit comes beside it (releasekit.py): THIRD-PARTY-NOTICES.txt,
# <name>.cdx.json and SHA256SUMS, rewritten with the program; one program
# with a kit in a folder.
#
# The link writes <name>-linked.exe. A separate step makes <name>.exe from
# it: it reads the installer back out of the linked image and checks it,
# signs it when it is to be signed, checks the signed file, and only then
# gives it the final name, by one rename. So the final name only ever holds
# a complete, checked program, and a build stopped at any moment leaves the
# previous one or none, which the next build makes again.
# The target <target> builds <name>.exe, whose path is its property ZEK_PROGRAM.
function(zek_add_setup_program target)
    cmake_parse_arguments(ARG "KIT" "OUTPUT_NAME;PAYLOAD;PAYLOAD_SHA256;PAYLOAD_TARGET;SIGNED_AS" "SOURCES" ${ARGN})
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.bin")
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.S")
    set(object "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.obj")
    set(checked "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.sha256")
    set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
    set(report "${CMAKE_CURRENT_BINARY_DIR}/${target}-installer.txt")
    set(program "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.exe")
    # One step checks the installer and assembles it; the program links the
    # object it made, never a file that a later step could pick up unchecked.
    add_custom_command(
        OUTPUT "${object}" "${copy}" "${asm}" "${checked}"
        COMMAND ${CMAKE_COMMAND} -DPAYLOAD=${ARG_PAYLOAD} -DEXPECTED_SHA256=${ARG_PAYLOAD_SHA256}
                -DASSEMBLER=${CMAKE_ASM_COMPILER} -DCOPY=${copy} -DSOURCE=${asm} -DOBJECT=${object}
                -DCHECKED=${checked} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedInstaller.cmake
        DEPENDS "${ARG_PAYLOAD}" ${ARG_PAYLOAD_TARGET}
                ${PROJECT_SOURCE_DIR}/cmake/EmbedInstaller.cmake
                ${PROJECT_SOURCE_DIR}/cmake/InstallerPayload.cmake
        COMMENT "Embedding installer ${ARG_PAYLOAD}"
        VERBATIM)
    set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

    set(linked ${target}_linked)
    add_executable(${linked} WIN32 ${PROJECT_SOURCE_DIR}/main/main.cpp
        ${PROJECT_SOURCE_DIR}/main/terminatehandler.cpp "${object}" ${ARG_SOURCES})
    target_link_libraries(${linked} PRIVATE zek_program_manifest zek_setup)
    set_target_properties(${linked} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}-linked")
    zek_harden_image(${linked})
    target_link_options(${linked} PRIVATE -s
        -Wl,--major-os-version,6,--minor-os-version,1
        -Wl,--major-subsystem-version,6,--minor-subsystem-version,1
        -Wl,--tsaware -Wl,-Map=${map})

    if(ARG_PAYLOAD_SHA256)
        set(expected "${ARG_PAYLOAD_SHA256}")
        set(checked_against "ZEK_INNER_INSTALLER_SHA256")
    else()
        set(expected "@${checked}")
        set(checked_against "SHA-256 checked on embedding")
    endif()
    set(signing unsigned)
    set(signing_files "")
    if(ARG_SIGNED_AS)
        zek_signing_arguments("${ARG_SIGNED_AS}" signing signing_files)
    endif()
    # The step runs again when the signing settings change: they are kept in
    # a file that is rewritten only then.
    set(settings "${CMAKE_CURRENT_BINARY_DIR}/${target}-signing.txt")
    string(JOIN "\n" settings_text ${signing})
    zek_write_if_changed("${settings}" "${settings_text}\n" signing_changed)
    if(NOT signing STREQUAL "unsigned")
        set(signing_comment " and signing")
    endif()
    set(scripts ${PROJECT_SOURCE_DIR}/cmake/finishprogram.py ${PROJECT_SOURCE_DIR}/cmake/checkembeddedinstaller.py
                ${PROJECT_SOURCE_DIR}/cmake/signprogram.py ${PROJECT_SOURCE_DIR}/cmake/releasekit.py)
    set(outputs "${program}" "${report}")
    set(kit "")
    if(ARG_KIT)
        zek_release_kit_settings(${target} kit_settings)
        set(sums "${CMAKE_CURRENT_BINARY_DIR}/SHA256SUMS")
        set(kit_files "${program}" "${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt"
                      "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.cdx.json")
        # SHA256SUMS comes first: it is the output that make looks at (and
        # the one that a change of the rule deletes), and the set is whole
        # whenever it is there.
        set(outputs "${sums}" ${outputs} "${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt"
                    "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT_NAME}.cdx.json")
        set(kit --kit "${kit_settings}")
    endif()
    # A program made under other signing settings is never left under the
    # final name for one of these: configuring deletes it and its kit.
    if(signing_changed)
        file(REMOVE ${outputs})
    endif()
    # The files that the signature depends on reach make through a
    # dependency file: one that changes makes the step run again, and so
    # does one that is gone, which the step then names as it deletes the
    # program (make itself would stop at a dependency it has no rule for).
    # The rule names the step's first output, the one make builds it for.
    set(depfile_option "")
    if(signing_files)
        set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${target}-signing.d")
        list(GET outputs 0 first_output)
        zek_make_path(rule "${first_output}")
        string(APPEND rule ":")
        foreach(file IN LISTS signing_files)
            zek_make_path(file "${file}")
            string(APPEND rule " ${file}")
        endforeach()
        zek_write_if_changed("${depfile}" "${rule}\n")
        set(depfile_option DEPFILE "${depfile}")
    endif()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${ZEK_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/finishprogram.py $<TARGET_FILE:${linked}> ${map}
                ${expected} ${checked_against} ${ARG_PAYLOAD} ${report} ${object} ${checked} ${program} ${kit}
                ${signing}
        DEPENDS ${linked} "${settings}" ${scripts} ${kit_settings}
        ${depfile_option}
        COMMENT "Checking${signing_comment} ${ARG_OUTPUT_NAME}.exe"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${outputs})
    set_target_properties(${target} PROPERTIES ZEK_PROGRAM "${program}")
    if(ARG_KIT)
        # A kit without its SHA256SUMS, one that lost a file, or one whose
        # file changed, is deleted, the program with it, before the build
        # looks at it, and is made again.
        add_custom_target(${target}_kit_check
            COMMAND ${ZEK_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/releasekit.py check "${sums}" ${kit_files} VERBATIM)
        add_dependencies(${target} ${target}_kit_check)
    endif()
endfunction()
