# merol_no_real_set_clock_test(target): a test that the program does not
# even link a call that sets the clock (only the product, merol, does), nor
# the kernel's clock discipline, which sets the clock when given modes. The
# target's own binutils read a cross build: nm its ELF symbols, objdump a
# Windows program's imports (SetSystemTime, SetLocalTime and the native
# NtSetSystemTime under them).
function(merol_no_real_set_clock_test target)
  if(WIN32)
    set(list_calls "\"$2\" -p \"$1\"")
    set(clock_calls "*SetSystemTime*|*SetLocalTime*")
    set(tool ${CMAKE_OBJDUMP})
  else()
    set(list_calls "\"$2\" -D --undefined-only \"$1\"")
    set(clock_calls "*clock_settime*|*settimeofday*|*adjtime*")
    set(tool ${CMAKE_NM})
  endif()
  add_test(NAME NoRealSetClock.${target}
           COMMAND sh -c "calls=$(${list_calls}) || exit 1; case \"$calls\" in ${clock_calls}) echo \"$1 links a call that sets the clock\"; exit 1;; esac"
                   sh $<TARGET_FILE:${target}> ${tool})
endfunction()
