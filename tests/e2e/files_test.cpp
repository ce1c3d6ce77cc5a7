// Files that are not what they claim: lastclok.fil, lastclok.lck and the
// mailer log as links, directories, FIFOs and devices, and the picture of
// --links over the log, over a planted link, on a full disk. Each run ends
// at once with its message and the reason on stderr, reads nothing it should
// not, and neither hangs nor fills the disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// The remote looked for in the record and mailer log cases. kSession holds a session with it, so a
// run that got as far as searching that log would find it.
const std::string kRemote = "2:250/1";

// The hexadecimal pair is 6b2aa3d0 and 6b2aa3d4, four seconds apart. With a readable log like this
// in place, a refusal in the record cases can only come from lastclok.fil or lastclok.lck.
const std::string kSession =
    "+ 23 Dec 03:30:01 BINK Remote 2:250/1, Fido Hub\n"
    ": 23 Dec 03:30:02 BINK Merol: 6b2aa3d0 / 6b2aa3d4\n"
    "+ 23 Dec 03:31:00 BINK End of connection\n";

// A call the links report reads: one row, 2:250/1 four seconds ahead.
const std::string kCall =
    ": 23 Dec 03:30:00 BINK Dialing 2:250/1 (555-0101)\n"
    "* 23 Dec 03:30:01 BINK Session with 2:250/1 Fido Hub\n"
    "* 23 Dec 03:30:02 BINK  Merol: 6b2aa3d0 / 6b2aa3d4\n"
    "* 23 Dec 03:31:00 BINK End of session with 2:250/1\n";

// Shows how far a run got: these lines stand in MEROL.LOG when lastclok.fil is refused, but are
// absent when the lock file or the mailer log is refused, because those stop the run sooner.
const std::string kLookIn = "# Look in  - binkley.log\n# Look for - 2:250/1\n";
// SecretNotShown searches for the first ten characters, "root-only-", so the text must stay
// distinctive there and appear in no message of a run.
const std::string kSecret = "root-only-secret-5f2c\n";

// Builds the stderr line, which is separate from the "Can't open ... (2)" line of the console. For
// example, lastclok.fil with kDirectory gives "merol: can't open lastclok.fil: Is a directory".
std::string CantOpen(const std::string& name, const std::string& reason) {
  return "merol: can't open " + name + ": " + reason + "\n";
}

// For lastclok.fil and lastclok.lck this is expected for a link as such, even a dangling one. For
// the mailer log it is expected only when the link belongs to another user.
const std::string kLink = "a symbolic link, not followed";
// Expected for FIFOs and for /dev/zero, also when the device is reached through a link that is
// followed.
const std::string kNotRegular = "not a regular file";
// The system's own text for EISDIR, unlike the two reasons above, which are the program's wording.
const std::string kDirectory = "Is a directory";

// The whole MEROL.LOG of a run without /q. It must stay below kLookIn, since strings at namespace
// scope are initialised in the order they are defined in a file. FifoQuiet spells out its own
// version because "* Quiet" comes between the header and the Look lines.
const std::string kRecordRefused = kLogHeader + kLookIn + "! Open failed on lastclok.fil (2)\n" + kLogEnd;

// Files grow to at most this many bytes. Merol itself ignores the signal
// that would end it, so that the write fails instead.
std::function<void()> FileSizeLimit(rlim_t bytes) {
  // Captured by value, because the returned function runs after this call has ended and its
  // parameter is gone.
  return [bytes] {
    // Sets the soft and the hard limit alike, so a process without privileges can't raise the
    // limit again.
    struct rlimit limit = {bytes, bytes};
    // With the signal ignored, a write past the limit fails with EFBIG, whose text "File too
    // large" is what OnAFullDisk expects on stderr.
    setrlimit(RLIMIT_FSIZE, &limit);
  };
}

// A file of root's that only root may read, and a link to it.
void LinkToASecret(const char* link) {
  // The case has to list "secret" among its files, and they must be on disk before this runs. The
  // relative names also need the run's directory to be the current one.
  chmod("secret", 0600);
  (void)!symlink("secret", link);
}

// /dev/zero behind the sysop's own link; a size limit keeps a run that
// copied it from filling the disk.
void LinkToDevZero() {
  (void)!symlink("/dev/zero", "binkley.log");
  // FileSizeLimit only builds a function, so the trailing parentheses are needed to set the limit
  // here. 1 << 20 is 1048576 bytes, where a copy of the endless device stops.
  FileSizeLimit(1 << 20)();
}

// A link of another user's, as anyone who can write the directory plants.
void ForeignLink() {
  (void)!symlink("real.log", "binkley.log");
  (void)!lchown("binkley.log", 65534, 65534);
}

// One row of the tables below. Rows are filled by position, so reordering or inserting members
// shifts values in every row. The last three have defaults, so a row may end after log, but one
// that sets asRoot must spell out the two before it.
struct FileCase {
  std::string name;
  std::vector<std::string> args;
  // Name to content. A case whose prepare makes binkley.log itself leaves it out here, since
  // mkfifo, mkdir and symlink fail on a name that exists.
  std::map<std::string, std::string> files;
  // Makes what a plain file can't express: links, FIFOs, directories and limits. It is nullptr
  // when the files alone set the scene.
  std::function<void()> prepare;
  // In these tables 0 is success, 2 a file that can't be opened or written, 4 a remote not found
  // and 6 a refused --svg target.
  int status;
  std::string out;  // "~": not compared
  // Compared in every case, with no way to opt out, so a successful run must leave stderr empty.
  std::string err;
  // Empty in the cases that run without /L.
  std::string log;  // MEROL.LOG as written
  // Names the run is allowed to alter. OverAPlantedLink lists links.svg but not secret, so a
  // picture written through the link into secret would still count as a change.
  std::vector<std::string> mayChange = {};
  std::function<void(const Outcome&)> check = nullptr;  // what else the case is about
  // Giving a link to another user takes privileges. Without them the link would stay the tester's
  // own, and the case would show something else.
  bool asRoot = false;                                  // what it shows holds for a run as root
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FileCase. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own; it only ties the three tables to the one test body. Case names need to
// be unique within a table only, as the full name starts with the table's: Record and MailerLog
// both have a "Directory".
class Files : public testing::TestWithParam<FileCase> {};

// Runs one row and compares everything it left behind. The checks are EXPECT, not ASSERT, so one
// failing run reports status, output and log together.
TEST_P(Files, RefusedOrReadAsTheyAre) {
  const FileCase& c = GetParam();
  // GTEST_SKIP returns from the test, so nothing is prepared or run for a skipped case.
  if (c.asRoot && geteuid() != 0) GTEST_SKIP() << "a case of a run as root";
  Invocation run{c.args, c.files};
  run.prepare = c.prepare;
  run.mayChange = c.mayChange;
  run.timeoutSeconds = 10;  // a run that waits on a FIFO is killed, not waited for
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status);
  // Used where standard output isn't the point. LinkOfRoot compares only its beginning, in its own
  // check.
  if (c.out != "~") {
    EXPECT_EQ(o.out, c.out);
  }
  EXPECT_EQ(o.err, c.err);
  EXPECT_EQ(o.Log(), c.log);
  // Calling an empty std::function throws, so rows without a check must be passed over.
  if (c.check) c.check(o);
}

// googletest accepts only letters, digits and underscores in these names, and no duplicates within
// a table. A row called LinkToASecret becomes Record/Files.RefusedOrReadAsTheyAre/LinkToASecret.
std::string FileCaseName(const testing::TestParamInfo<FileCase>& param) { return param.param.name; }

// Ten characters are enough to catch a run that shows just part of the secret. Stderr needs no
// search, since the test body compares it in full.
void SecretNotShown(const Outcome& o) {
  EXPECT_EQ(o.Log().find(kSecret.substr(0, 10)), std::string::npos);
  EXPECT_EQ(o.out.find(kSecret.substr(0, 10)), std::string::npos);
  // The same second that kRead shows as the start of a run: a refused record must leave the system
  // clock where it was.
  EXPECT_EQ(o.clock, 1797996753);
}

INSTANTIATE_TEST_SUITE_P(
    Record, Files,
    testing::Values(FileCase{"LinkToASecret",
                             {kRemote, "/L"},
                             {{"binkley.log", kSession}, {"secret", kSecret}},
                             [] { LinkToASecret("lastclok.fil"); },
                             2,
                             kBanner + "Can't open lastclok.fil.. (2)\n",
                             CantOpen("lastclok.fil", kLink),
                             kRecordRefused,
                             {},
                             SecretNotShown},
                    FileCase{"DanglingLink",
                             {kRemote, "/L"},
                             {{"binkley.log", kSession}},
                             [] { (void)!symlink("nowhere", "lastclok.fil"); },
                             2,
                             kBanner + "Can't open lastclok.fil.. (2)\n",
                             CantOpen("lastclok.fil", kLink),
                             kRecordRefused,
                             {},
                             [](const Outcome& o) { EXPECT_FALSE(o.Has("nowhere")); }},
                    FileCase{"Directory",
                             {kRemote, "/L"},
                             {{"binkley.log", kSession}},
                             [] { mkdir("lastclok.fil", 0755); },
                             2,
                             kBanner + "Can't open lastclok.fil.. (2)\n",
                             CantOpen("lastclok.fil", kDirectory),
                             kRecordRefused},
                    // Under /q standard error still says why.
                    FileCase{
                        "FifoQuiet",
                        {kRemote, "/L", "/q"},
                        {{"binkley.log", kSession}},
                        [] { mkfifo("lastclok.fil", 0600); },
                        2,
                        "",
                        CantOpen("lastclok.fil", kNotRegular),
                        kLogHeader + "* Quiet\n" + kLookIn + "! Open failed on lastclok.fil (2)\n" + kLogEnd},
                    // A second name for a file of root's: its first line would reach
                    // the activity log, and the record's rename would not change it.
                    FileCase{"HardLinkToASecret",
                             {kRemote, "/L"},
                             {{"binkley.log", kSession}, {"secret", kSecret}},
                             [] {
                               chmod("secret", 0600);
                               (void)!link("secret", "lastclok.fil");
                             },
                             2,
                             kBanner + "Can't open lastclok.fil.. (2)\n",
                             CantOpen("lastclok.fil", "a file of more than one link, not read"),
                             kRecordRefused,
                             {},
                             SecretNotShown},
                    // Root's runs write it as root: another user's is planted.
                    FileCase{"OfAnotherUser",
                             {kRemote, "/L"},
                             {{"binkley.log", kSession}, {"lastclok.fil", "1797956000"}},
                             [] { (void)!chown("lastclok.fil", 65534, 65534); },
                             2,
                             kBanner + "Can't open lastclok.fil.. (2)\n",
                             CantOpen("lastclok.fil", "owned by another user, not read as root"),
                             kRecordRefused,
                             {},
                             nullptr,
                             true},
                    FileCase{"LockFileIsAFifo",
                             {kRemote, "/L", "/q"},
                             {{"binkley.log", kSession}},
                             [] { mkfifo("lastclok.lck", 0600); },
                             2,
                             "",
                             CantOpen("lastclok.lck", kNotRegular),
                             kLogHeader + "! Open failed on lastclok.lck (2)\n" + kLogEnd},
                    FileCase{"LockFileIsALink",
                             {kRemote, "/L"},
                             {{"binkley.log", kSession}, {"secret", kSecret}},
                             [] { LinkToASecret("lastclok.lck"); },
                             2,
                             kBanner + "Can't open lastclok.lck.. (2)\n",
                             CantOpen("lastclok.lck", kLink),
                             kLogHeader + "! Open failed on lastclok.lck (2)\n" + kLogEnd}),
    FileCaseName);

// The mailer log is refused before the Look lines are written, so kLookIn has no place here.
const std::string kLogRefused = kLogHeader + "! Open failed on binkley.log (2)\n" + kLogEnd;
// /d adds one line ahead of the failure and changes nothing else in a refusal.
const std::string kDosLogRefused =
    kLogHeader + "* Dos level Copy\n! Open failed on binkley.log (2)\n" + kLogEnd;
// The number in brackets matches the exit status the case expects, here as in the (4) and (6)
// messages below.
const std::string kCantOpenLog = kBanner + "Can't open binkley.log.. (2)\n";

// A run over /proc/version: one line, and no session in it.
const std::string kProcNotFound =
    kBanner + "Couldn't find 2:250/1\nIn searching through 1 lines of /proc/version (4)\n";
// The parentheses are needed because ?: binds more loosely than +. With true, the "* Dos level
// Copy" line comes between the header and the Look lines; with false, nothing is added.
std::string ProcNotFoundLog(bool dosCopy) {
  return kLogHeader + (dosCopy ? "* Dos level Copy\n" : "") +
         "# Look in  - /proc/version\n# Look for - 2:250/1\n! Search failed on 2:250/1\n" + kLogEnd;
}

// What a run with /n over kSession shows, up to the reading.
const std::string kRead = kBanner + kHarnessStamp + "\nSeconds elapsed since 0 GMT = 1797996753\n";

// Most cases come in pairs, without and with /d, so that both ways of taking in the log must
// refuse the same things. /proc/version reports a size of 0 though it has a line to read, so a run
// that trusted the size would not count the 1 line expected. For --links both failure lines go to
// stderr, and standard output stays empty.
INSTANTIATE_TEST_SUITE_P(
    MailerLog, Files,
    testing::Values(FileCase{"Fifo",
                             {kRemote, "/L"},
                             {},
                             [] { mkfifo("binkley.log", 0600); },
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kNotRegular),
                             kLogRefused},
                    FileCase{"FifoDosCopy",
                             {kRemote, "/d", "/L"},
                             {},
                             [] { mkfifo("binkley.log", 0600); },
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kNotRegular),
                             kDosLogRefused},
                    // The sysop's link is followed, to something that is no file.
                    FileCase{"LinkToDevZero",
                             {kRemote, "/L"},
                             {},
                             LinkToDevZero,
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kNotRegular),
                             kLogRefused},
                    FileCase{"LinkToDevZeroDosCopy",
                             {kRemote, "/d", "/L"},
                             {},
                             LinkToDevZero,
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kNotRegular),
                             kDosLogRefused},
                    FileCase{"Directory",
                             {kRemote, "/L"},
                             {},
                             [] { mkdir("binkley.log", 0755); },
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kDirectory),
                             kLogRefused},
                    FileCase{"DirectoryDosCopy",
                             {kRemote, "/d", "/L"},
                             {},
                             [] { mkdir("binkley.log", 0755); },
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kDirectory),
                             kDosLogRefused},
                    // A missing log says what it always said, nothing on stderr.
                    FileCase{"Missing",
                             {kRemote, "binkley.log", "/L"},
                             {},
                             nullptr,
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", "No such file or directory"),
                             kLogRefused},
                    FileCase{"LinkOfAnotherUser",
                             {kRemote, "/L"},
                             {{"real.log", kSession}},
                             ForeignLink,
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kLink),
                             kLogRefused,
                             {},
                             nullptr,
                             true},
                    FileCase{"LinkOfAnotherUserDosCopy",
                             {kRemote, "/d", "/L"},
                             {{"real.log", kSession}},
                             ForeignLink,
                             2,
                             kCantOpenLog,
                             CantOpen("binkley.log", kLink),
                             kDosLogRefused,
                             {},
                             nullptr,
                             true},
                    FileCase{"LinkOfRoot",
                             {kRemote, "/n"},
                             {{"real.log", kSession}},
                             [] { (void)!symlink("real.log", "binkley.log"); },
                             0,
                             "~",
                             "",
                             "",
                             {},
                             [](const Outcome& o) {
                               // Compares the beginning only, up to the reading, which shows that
                               // root's link was followed and the session found. Output shorter
                               // than kRead compares unequal rather than throwing.
                               EXPECT_EQ(o.out.compare(0, kRead.size(), kRead), 0) << o.out;
                             },
                             true},
                    // A /proc file is a regular file, read as any log.
                    FileCase{"ProcFile",
                             {kRemote, "/proc/version", "/L"},
                             {},
                             nullptr,
                             4,
                             kProcNotFound,
                             "",
                             ProcNotFoundLog(false)},
                    FileCase{"ProcFileDosCopy",
                             {kRemote, "/proc/version", "/d", "/L"},
                             {},
                             nullptr,
                             4,
                             kProcNotFound,
                             "",
                             ProcNotFoundLog(true)},
                    FileCase{"FifoForLinks",
                             {"--links", "binkley.log"},
                             {},
                             [] { mkfifo("binkley.log", 0600); },
                             2,
                             "",
                             "Can't open binkley.log.. (2)\n" + CantOpen("binkley.log", kNotRegular),
                             ""},
                    FileCase{"LinkOfAnotherUserForLinks",
                             {"--links"},
                             {{"real.log", kCall}},
                             ForeignLink,
                             2,
                             "",
                             "Can't open binkley.log.. (2)\n" + CantOpen("binkley.log", kLink),
                             "",
                             {},
                             nullptr,
                             true}),
    FileCaseName);

// The activity log is opened without waiting and only when it is a regular
// file: a FIFO once hung every run with /L (a device, which was appended
// to, is among the activity log failures).
std::string CantOpenActivityLog(const std::string& name) { return "Can't open " + name + " (2)..\n"; }

INSTANTIATE_TEST_SUITE_P(ActivityLog, Files,
                         testing::Values(FileCase{"Fifo",
                                                  {kRemote, "/L"},
                                                  {{"binkley.log", kSession}},
                                                  [] { mkfifo("MEROL.LOG", 0666); },
                                                  2,
                                                  CantOpenActivityLog("MEROL.LOG"),
                                                  CantOpen("MEROL.LOG", kNotRegular),
                                                  ""},
                                         FileCase{"FifoNamedQuiet",
                                                  {kRemote, "/Lrun.log", "/q"},
                                                  {{"binkley.log", kSession}},
                                                  [] { mkfifo("run.log", 0666); },
                                                  2,
                                                  "",
                                                  CantOpen("run.log", kNotRegular),
                                                  ""}),
                         FileCaseName);

const std::string kSvgIsTheLog =
    " is the mailer log; usage: merol --links [mailer-log] [/b] [--json] [--svg FILE] [--metrics FILE] "
    "[--max-age=D] [--tolerance=S] [--min-links=N] (6)\n";
// At 27 bytes it is far below the 1500 byte limit of OnAFullDisk, so only the new picture can run
// into the limit.
const std::string kOldPicture = "<svg>the old picture</svg>\n";

// A file of its own, with the permissions a file opened with 0666 gets.
void IsANewPicture(const Outcome& o) {
  // ASSERT leaves this function at once if the picture is missing; otherwise modes.at below would
  // throw.
  ASSERT_TRUE(o.Has("links.svg"));
  // The title comes from the row for the remote in kCall, so the file holds a picture of this log
  // and not the secret's text.
  EXPECT_NE(o.File("links.svg").find("<title>2:250/1</title>"), std::string::npos);
  // umask can't be read without being set, so it is set to 0 and put back on the next line. With a
  // mask of 022 the expected mode is 0666 & ~022 = 0644; a temporary file left at 0600 would fail.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(o.modes.at("links.svg"), 0666u & ~mask);
}

// A failed write must leave the earlier picture in place, complete and not cut off at the limit.
void OldPictureWhole(const Outcome& o) {
  EXPECT_EQ(o.File("links.svg"), kOldPicture);
  // Compared as a vector, so the names must be listed in the order of the outcome's entries, here
  // alphabetical.
  EXPECT_EQ(o.entries, (std::vector<std::string>{"binkley.log", "links.svg"}));  // no temporary left
}

INSTANTIATE_TEST_SUITE_P(
    Picture, Files,
    testing::Values(
        // Refused before the log is read: the log is the harness's fixture,
        // checked unchanged.
        FileCase{"IsTheMailerLog",
                 {"--links", "binkley.log", "--svg", "binkley.log"},
                 {{"binkley.log", kCall}},
                 nullptr,
                 6,
                 "",
                 "merol --links: --svg binkley.log" + kSvgIsTheLog,
                 ""},
        FileCase{"IsTheFoundMailerLog",
                 {"--links", "--svg", "./BINKLEY.LOG"},
                 {{"BINKLEY.LOG", kCall}},
                 nullptr,
                 6,
                 "",
                 "merol --links: --svg ./BINKLEY.LOG" + kSvgIsTheLog,
                 ""},
        FileCase{"LinksToTheMailerLog",
                 {"--links", "--svg", "links.svg"},
                 {{"binkley.log", kCall}},
                 [] { (void)!symlink("binkley.log", "links.svg"); },
                 6,
                 "",
                 "merol --links: --svg links.svg" + kSvgIsTheLog,
                 ""},
        // Neither followed nor replaced: the link and the file it points to
        // are left as they are.
        FileCase{"OverAPlantedLink",
                 {"--links", "--svg", "links.svg"},
                 {{"binkley.log", kCall}, {"secret", kSecret}},
                 [] { (void)!symlink("secret", "links.svg"); },
                 2,
                 "~",
                 "Can't write links.svg.. (2)\nmerol: can't write links.svg: a symbolic link, not replaced\n",
                 ""},
        // An old picture's permissions and group are the new one's.
        FileCase{"OverAnOldPicture",
                 {"--links", "--svg", "links.svg"},
                 {{"binkley.log", kCall}, {"links.svg", kOldPicture}},
                 [] {
                   chmod("links.svg", 0640);
                   (void)!chown("links.svg", 0, 65534);
                 },
                 0,
                 "~",
                 "",
                 "",
                 {"links.svg"},
                 [](const Outcome& o) {
                   EXPECT_NE(o.File("links.svg").find("<title>2:250/1</title>"), std::string::npos);
                   EXPECT_EQ(o.modes.at("links.svg"), 0640u);
                   EXPECT_EQ(o.groups.at("links.svg"), 65534u);
                 },
                 true},
        FileCase{"NewPicture",
                 {"--links", "--svg", "links.svg"},
                 {{"binkley.log", kCall}},
                 nullptr,
                 0,
                 "~",
                 "",
                 "",
                 {},
                 IsANewPicture},
        FileCase{"OnAFullDisk",
                 {"--links", "--svg", "links.svg"},
                 {{"binkley.log", kCall}, {"links.svg", kOldPicture}},
                 FileSizeLimit(1500),
                 2,
                 "~",
                 "Can't write links.svg.. (2)\nmerol: can't write links.svg: File too large\n",
                 "",
                 {},
                 OldPictureWhole}),
    FileCaseName);

// What --svg and --metrics meet under their names: anything but a regular
// file is refused and left as it is. As root, a rename had replaced
// /dev/null with a file.
struct Obstacle {
  const char* name;
  void (*make)(const char* path);
  const char* reason;
  bool asRoot;
};

void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.name; }

void MakeSocket(const char* path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
  (void)!bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(fd);
}

class OutputObstacles : public testing::TestWithParam<Obstacle> {};

TEST_P(OutputObstacles, RefusedAndLeftAsTheyAre) {
  const Obstacle& c = GetParam();
  if (c.asRoot && geteuid() != 0) GTEST_SKIP() << "a case of a run as root";
  for (const char* option : {"--svg", "--metrics"}) {
    SCOPED_TRACE(option);
    Invocation run{{"--links", option, "out"}, {{"binkley.log", kCall}, {"secret", kSecret}}};
    void (*make)(const char*) = c.make;
    run.prepare = [make] { make("out"); };
    run.timeoutSeconds = 10;
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "Can't write out.. (2)\nmerol: can't write out: " + std::string(c.reason) + "\n");
    EXPECT_EQ(o.entries, (std::vector<std::string>{"binkley.log", "out", "secret"}));
    EXPECT_FALSE(o.Has("out"));  // still no regular file
  }
}

INSTANTIATE_TEST_SUITE_P(
    RenameWritten, OutputObstacles,
    testing::Values(
        Obstacle{"Fifo", [](const char* path) { mkfifo(path, 0666); }, "not a regular file", false},
        Obstacle{"Socket", MakeSocket, "not a regular file", false},
        Obstacle{"NullDevice", [](const char* path) { (void)!mknod(path, S_IFCHR | 0666, makedev(1, 3)); },
                 "not a regular file", true},
        Obstacle{"Link", [](const char* path) { (void)!symlink("secret", path); },
                 "a symbolic link, not replaced", false},
        Obstacle{"LinkToDevNull", [](const char* path) { (void)!symlink("/dev/null", path); },
                 "a symbolic link, not replaced", false},
        Obstacle{"Directory", [](const char* path) { mkdir(path, 0755); }, "Is a directory", false}),
    [](const testing::TestParamInfo<Obstacle>& param) { return std::string(param.param.name); });

}  // namespace
