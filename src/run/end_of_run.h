#pragma once

// Every run ends here: the exit flushes and closes the console and every open
// file, the activity log included, and hands the errorlevel to the caller.
[[noreturn]] void EndRun(int errorlevel);
