// Helpers the unit tests share.
#pragma once

#include <string>

#include "links/links_scan.h"

// "remote sessions readings last-offset", a line each, in the histories' order.
inline std::string Summary(const LinksScan& scan) {
  std::string text;
  for (const LinkHistory& h : scan.histories) {
    text += h.remote.text + " " + std::to_string(h.sessionCount) + " " + std::to_string(h.readingCount);
    if (h.readingCount > 0) text += " " + std::to_string(h.last.offset);
    text += "\n";
  }
  return text;
}
