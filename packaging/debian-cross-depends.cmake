# Run by CPack on the staged tree of a cross build, in place of its own
# dpkg-shlibdeps run: the target's libraries lie under the cross root, owned
# by Debian's cross packages (libc6-arm64-cross, whose shlibs name
# libc6:arm64), and the package must depend on the packages that hold them
# on the target itself (libc6).
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(arch "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
set(search "")
foreach(dir IN LISTS CPACK_MEROL_CROSS_LIBRARY_DIRS)
  list(APPEND search "-l${dir}")
endforeach()

# dpkg-shlibdeps wants a debian/control beside what it reads.
file(MAKE_DIRECTORY "${stage}/debian")
file(WRITE "${stage}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps ${search} -O ".${CPACK_PACKAGING_INSTALL_PREFIX}/bin/merol"
                WORKING_DIRECTORY "${stage}"
                OUTPUT_VARIABLE found ERROR_VARIABLE why RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${stage}/debian")
if(failed)
  message(FATAL_ERROR "dpkg-shlibdeps failed on the cross-built merol: ${why}")
endif()

string(REGEX REPLACE "^.*Depends=" "" depends "${found}")
string(REPLACE ":${arch}" "" depends "${depends}")
string(REPLACE "-${arch}-cross" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
