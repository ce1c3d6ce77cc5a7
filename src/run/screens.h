// The banner and the three screens. The PC's box-drawing rule (code 196) and
// degree sign (code 248) are written as UTF-8.
#pragma once

#include <string>

std::string BannerText();
std::string UsageText();
std::string SwitchListText();

struct Run;

[[noreturn]] void ShowHelpScreen();
[[noreturn]] void ShowSyntaxScreen();
[[noreturn]] void ShowMissingRemoteScreen();
void ShowBanner(const Run& run);
