# The emulator's words as tests/support/sim_command.h takes them: each
# quoted, comma-separated, the program found here first.
function(merol_emulator_words words out)
  list(POP_FRONT words program)
  find_program(MEROL_EMULATOR_PATH ${program} REQUIRED)
  list(PREPEND words ${MEROL_EMULATOR_PATH})
  list(TRANSFORM words PREPEND "\"")
  list(TRANSFORM words APPEND "\"")
  list(JOIN words "," words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()
