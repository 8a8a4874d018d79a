# Run by CPack on its staging tree: manual pages, changelogs and the README are gzipped, as
# Debian keeps them.
file(GLOB_RECURSE files "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/*"
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog"
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/README.md")
foreach(file IN LISTS files)
    if(NOT file MATCHES "\\.gz$")
        execute_process(COMMAND gzip -9n "${file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
