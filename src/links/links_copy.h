// The mailer log as --consensus reads it: copied to the working copy as a
// run copies it (under the lock, by the block copy or by the copy program
// of /d), and read by the links scan of every remote, by the run's own
// switches: a first pass while it is copied, and of a DOS log a second one
// over the copy.
#pragma once

#include "base/step_history.h"
#include "links/links_log.h"
#include "report/output.h"
#include "search/working_copy.h"

// Ends the run (2 or 6) as a run ends it where the log, the copy or a read
// of it fails. The steps' prints are asked for; the copy is closed, not
// removed.
LinksLogRead CopyAndReadLinks(MailerLogCopy& copy, const CommandLine& line, const StepHistory& steps,
                              Output& out);
