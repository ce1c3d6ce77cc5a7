// How a run ends: with an errorlevel, the exit status the calling script
// tests. A stage that ends the run has written its texts already and hands
// the errorlevel back; only the run sequence passes it on, and only main
// turns it into the exit.
#pragma once

#include <optional>

// The errorlevel of a stage that ended the run, or nothing: the run goes on.
using RunEnd = std::optional<int>;
