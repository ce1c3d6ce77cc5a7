# Run by CPack on the staged tree, before the .deb is made: Debian wants the
# manual compressed and the package's own copyright and changelog files.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

# gzip -n keeps the name and time out of the header, so equal input gives an
# equal package.
function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

compress("${root}/share/man/man1/merol.1")

set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_MEROL_PACKAGING_DIR}/lintian-overrides" "${overrides}/${CPACK_PACKAGE_NAME}")
file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The scripts stay executable, to be run where they lie or copied as they are.
file(MAKE_DIRECTORY "${doc}/examples")
foreach(example IN LISTS CPACK_MEROL_EXAMPLES)
  set(run "")
  if(example MATCHES "\\.sh$")
    set(run OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  file(COPY "${example}" DESTINATION "${doc}/examples"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${run})
endforeach()
# The hint on a refused set points here.
file(COPY "${CPACK_MEROL_README}" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
compress("${doc}/README.md")
file(COPY "${CPACK_MEROL_PACKAGING_DIR}/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(MAINTAINER "${CPACK_MEROL_DEB_MAINTAINER}")
configure_file("${CPACK_MEROL_PACKAGING_DIR}/changelog.Debian.in" "${doc}/changelog.Debian" @ONLY)
file(CHMOD "${doc}/changelog.Debian" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
compress("${doc}/changelog.Debian")
