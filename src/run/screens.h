// The banner, the three DOS screens, and the Unix help and version. The PC's
// box-drawing rule (code 196) and degree sign (code 248) are written as UTF-8.
#pragma once

#include <string>

#include "report/output.h"

std::string BannerText();
std::string UsageText();
std::string SwitchListText();
std::string UnixHelpText();
// The program's own label and the release of this port.
std::string VersionText();

// Each screen ends the run: it returns the errorlevel (6, 6 and 1).
int ShowHelpScreen();
int ShowSyntaxScreen();
int ShowMissingRemoteScreen();
void ShowBanner(Output& out);
// --help and --version: standard output, no pause, errorlevel 0.
int ShowUnixHelp();
int ShowVersion();
