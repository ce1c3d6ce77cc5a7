// The system log of Windows is the event log: each message an event of
// source "merol" in the Application log, a step a warning and a failure an
// error, as the time services' steps stand there. No message file is
// registered (that would take an installer), so Event Viewer shows the text
// as the event's data.
#include <windows.h>

#include <string>

#include "platform/platform.h"

void PlatformSystemLog(SystemLogLevel level, const std::string& text) {
  int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                    L'\0');
  if (!wide.empty())
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], static_cast<int>(wide.size()));
  HANDLE source = RegisterEventSourceW(nullptr, L"merol");
  if (!source) return;
  const wchar_t* strings[] = {wide.c_str()};
  WORD type = level == SystemLogLevel::kWarning ? EVENTLOG_WARNING_TYPE : EVENTLOG_ERROR_TYPE;
  ReportEventW(source, type, 0, 1, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}
