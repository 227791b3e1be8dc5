# SPDX-License-Identifier: Apache-2.0
# Run by CPack on the package's staged files (CPACK_PRE_BUILD_SCRIPTS): strips every ELF file as
# Debian's dh_strip does, of its debugging information and of the .comment and .note sections,
# which only name the compilers that built it.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_TWINFEED_STRIP}" --remove-section=.comment
            --remove-section=.note --strip-unneeded "${file}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${CPACK_TWINFEED_STRIP} failed on ${file}")
    endif()
endforeach()
