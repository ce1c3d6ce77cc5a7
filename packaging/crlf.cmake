# cmake -DIN=<file> -DOUT=<file> -P crlf.cmake: the file with CR LF line
# ends, as Windows' own programs want them: Notepad before Windows 10 shows
# LF ends as one line, and cmd reads a batch file with LF ends wrongly at
# times (a GOTO can miss its label).
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
