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

# The cross packages of libc6 and libstdc++6 have no symbols files, only
# shlibs naming their own release (libc6 (>= 2.36), libstdc++6 without a
# version), which would refuse releases the binary runs on. Their floors
# are the newest symbol versions the binary takes: GLIBC_2.34 is glibc 2.34,
# and a GLIBCXX_ or CXXABI_ version the release of libstdc++6 that brought
# it, as Debian's symbols file of libstdc++6 on this machine says.
execute_process(COMMAND "${CPACK_MEROL_OBJDUMP}" -T ".${CPACK_PACKAGING_INSTALL_PREFIX}/bin/merol"
                WORKING_DIRECTORY "${stage}"
                OUTPUT_VARIABLE dynamic ERROR_VARIABLE why RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CPACK_MEROL_OBJDUMP} -T failed on the cross-built merol: ${why}")
endif()
function(newest versions result)
  set(high "")
  foreach(version IN LISTS versions)
    if(high STREQUAL "" OR version VERSION_GREATER high)
      set(high ${version})
    endif()
  endforeach()
  set(${result} ${high} PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "GLIBC_[0-9]+(\\.[0-9]+)*" nodes "${dynamic}")
list(TRANSFORM nodes REPLACE "^GLIBC_" "")
newest("${nodes}" libc_floor)

execute_process(COMMAND dpkg-query --control-path libstdc++6 symbols
                OUTPUT_VARIABLE cxx_symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${cxx_symbols_file}")
  message(FATAL_ERROR "no symbols file of libstdc++6 here (dpkg-query --control-path libstdc++6 symbols)")
endif()
file(READ "${cxx_symbols_file}" cxx_symbols)
string(REGEX MATCHALL "(GLIBCXX|CXXABI)_[0-9]+(\\.[0-9]+)*" nodes "${dynamic}")
list(REMOVE_DUPLICATES nodes)
set(releases "")
foreach(node IN LISTS nodes)
  string(REPLACE "." "\\." pattern "${node}")
  if(NOT cxx_symbols MATCHES "\n ${pattern}@${pattern} ([^ \n]+)")
    message(FATAL_ERROR "${cxx_symbols_file} does not say which libstdc++6 brought ${node}")
  endif()
  list(APPEND releases ${CMAKE_MATCH_1})
endforeach()
newest("${releases}" cxx_floor)

string(REPLACE ", " ";" entries "${depends}")
set(depends "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE " .*" "" name "${entry}")
  if(name STREQUAL "libc6" AND libc_floor)
    set(entry "libc6 (>= ${libc_floor})")
  elseif(name STREQUAL "libstdc++6" AND cxx_floor)
    set(entry "libstdc++6 (>= ${cxx_floor})")
  endif()
  list(APPEND depends "${entry}")
endforeach()
string(REPLACE ";" ", " depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
