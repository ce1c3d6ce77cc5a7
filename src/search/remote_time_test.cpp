/*
 * Checks the date-time parser, its formatter and the conversion to seconds against tables of
 * texts. Each accepted text goes through ReadDateTime, SecondsSince1970 and FormatDateTime, and
 * its formatted form is then parsed again. Each refused text must give one exact reason and leave
 * the caller's fields alone. Many rows are different spellings of the single instant kRemote, so a
 * mistake in a zone or a field shows up as a different number of seconds. The last two tests call
 * SecondsSince1970 and ReadRemoteTime directly.
 */
#include "search/remote_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The instant behind most rows. A row with another zone shifts its local time to match, as
// 10:28:33 does for +0100.
constexpr int64_t kRemote = 1798018113;  // Wed, 23 Dec 2026 09:28:33 UTC

// One text that must parse, with both results expected of it. The seconds alone would not show a
// lost zone, since 10:28:33 +0100 and 09:28:33 +0000 are the same instant; the formatted text
// tells them apart.
struct Accepted {
  std::string text;
  int64_t seconds;
  std::string formatted;  // the fields, as FormatDateTime writes them
};

// An ASSERT that fails here leaves only this helper, so the calling loop still goes on to its next
// row. The row's text is attached to the messages to tell which one failed.
void ExpectAccepted(const Accepted& c) {
  DateTimeFields fields;
  // A marker value: it must survive, which shows that a successful parse does not write a reason.
  std::string reason = "untouched";
  ASSERT_TRUE(ReadDateTime(c.text, fields, &reason)) << c.text << ": " << reason;
  EXPECT_EQ(reason, "untouched") << c.text;
  EXPECT_EQ(SecondsSince1970(fields), c.seconds) << c.text;
  EXPECT_EQ(FormatDateTime(fields), c.formatted) << c.text;
  // The canonical text reads back to the same fields.
  DateTimeFields again;
  ASSERT_TRUE(ReadDateTime(c.formatted, again, nullptr)) << c.formatted;
  EXPECT_EQ(FormatDateTime(again), c.formatted);
  // Compared directly as well, because these two decide which parts of the text FormatDateTime
  // writes at all.
  EXPECT_EQ(again.weekday, fields.weekday) << c.text;
  EXPECT_EQ(again.secondsGiven, fields.secondsGiven) << c.text;
}

// One text that must fail, with the whole reason. Rewording a message in the parser means changing
// the rows here too.
struct Refused {
  std::string text;
  std::string reason;
};

void ExpectRefused(const Refused& c) {
  DateTimeFields fields;
  // Differs from the default day of 1 and from the days in the rows, so a parser that reset or
  // filled the fields before failing would be noticed.
  fields.day = 17;
  std::string reason;
  EXPECT_FALSE(ReadDateTime(c.text, fields, &reason)) << c.text;
  EXPECT_EQ(reason, c.reason) << c.text;
  EXPECT_EQ(fields.day, 17) << c.text;  // left as it was
  // The same failure with no place for a reason, which must not be written through the null
  // pointer.
  EXPECT_FALSE(ReadDateTime(c.text, fields, nullptr)) << c.text;
}

}  // namespace

TEST(ReadDateTime, MailerForms) {
  // Rows with kRemote differ in form or zone only. Without seconds the time falls on the full
  // minute, 33 seconds earlier, and 3 December lies 20 days before the 23rd. The large offsets
  // move the local date: 22 December 23:58:33 at -0930 is 09:28:33 UTC on the 23rd.
  const Accepted cases[] = {
      {"Wed, 23 Dec 2026 09:28:33 +0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:28:33 GMT", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed Dec 23 2026 09:28:33 GMT+0000 (UTC)", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed Dec 23 2026 10:28:33 GMT+0100 (Central European Standard Time)", kRemote,
       "Wed, 23 Dec 2026 10:28:33 +0100"},
      {"Wed Dec 23 2026 04:28:33 GMT-0500 (Eastern Standard Time)", kRemote,
       "Wed, 23 Dec 2026 04:28:33 -0500"},
      {"Wed Dec 23 2026 14:58:33 GMT+0530", kRemote, "Wed, 23 Dec 2026 14:58:33 +0530"},
      {"wed dec 23 2026 09:28:33 gmt+0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 26 09:28:33 +0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 09:28:33 +0000", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"Wed 23 Dec 2026 09:28:33 +0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:28 +0000", kRemote - 33, "Wed, 23 Dec 2026 09:28 +0000"},
      {"Thu,  3 Dec 2026 09:28:33 +0000", kRemote - 20 * 86400, "Thu, 03 Dec 2026 09:28:33 +0000"},
      {"Thu, 3 Dec 2026 09:28:33 +0000", kRemote - 20 * 86400, "Thu, 03 Dec 2026 09:28:33 +0000"},
      {"Tue, 22 Dec 2026 23:58:33 -0930", kRemote, "Tue, 22 Dec 2026 23:58:33 -0930"},
      {"Thu, 24 Dec 2026 08:27:33 +2259", kRemote, "Thu, 24 Dec 2026 08:27:33 +2259"},
      {"Tue, 22 Dec 2026 10:29:33 -2259", kRemote, "Tue, 22 Dec 2026 10:29:33 -2259"},
  };
  for (const Accepted& c : cases) ExpectAccepted(c);
}

TEST(ReadDateTime, ZoneNamesWithTheirOffsets) {
  // The name itself is not kept: EST and CDT both come back as -0500. Each local time is kRemote
  // moved by the offset, so 04:28:33 EST plus five hours gives 09:28:33 UTC. Mixed letter case
  // shows that the names are compared without regard to it.
  const Accepted cases[] = {
      {"23 Dec 2026 09:28:33 UT", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 09:28:33 UTC", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 09:28:33 utc", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 09:28:33 Gmt", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 09:28:33 Z", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 09:28:33 z", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"23 Dec 2026 04:28:33 EST", kRemote, "23 Dec 2026 04:28:33 -0500"},
      {"23 Dec 2026 05:28:33 EDT", kRemote, "23 Dec 2026 05:28:33 -0400"},
      {"23 Dec 2026 03:28:33 CST", kRemote, "23 Dec 2026 03:28:33 -0600"},
      {"23 Dec 2026 04:28:33 CDT", kRemote, "23 Dec 2026 04:28:33 -0500"},
      {"23 Dec 2026 02:28:33 MST", kRemote, "23 Dec 2026 02:28:33 -0700"},
      {"23 Dec 2026 03:28:33 MDT", kRemote, "23 Dec 2026 03:28:33 -0600"},
      {"23 Dec 2026 01:28:33 PST", kRemote, "23 Dec 2026 01:28:33 -0800"},
      {"23 Dec 2026 02:28:33 pdt", kRemote, "23 Dec 2026 02:28:33 -0700"},
  };
  for (const Accepted& c : cases) ExpectAccepted(c);
}

// qico writes the minutes of its offset as seconds: +051800 is +05:30.
TEST(ReadDateTime, OffsetMinutesWrittenAsSeconds) {
  // The last four digits are divided by 60: 2700 gives 45 minutes and 60 gives one. The formatted
  // text always has the four-digit form, so the second parse takes the ordinary path.
  const Accepted cases[] = {
      {"Wed, 23 Dec 2026 14:58:33 +051800", kRemote, "Wed, 23 Dec 2026 14:58:33 +0530"},
      {"Wed, 23 Dec 2026 03:58:33 -051800", kRemote, "Wed, 23 Dec 2026 03:58:33 -0530"},
      {"Wed, 23 Dec 2026 15:13:33 +052700", kRemote, "Wed, 23 Dec 2026 15:13:33 +0545"},
      {"Wed, 23 Dec 2026 10:28:33 +010000", kRemote, "Wed, 23 Dec 2026 10:28:33 +0100"},
      {"Wed, 23 Dec 2026 09:28:33 +000000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:29:33 +000060", kRemote, "Wed, 23 Dec 2026 09:29:33 +0001"},
  };
  for (const Accepted& c : cases) ExpectAccepted(c);
  // 1830 leaves a remainder of 30 and is malformed, while 3600 divides evenly but gives 60
  // minutes, which is out of range. Five and seven digits fit neither form. A negative zero offset
  // is refused in six digits just as in four.
  const Refused refused[] = {
      {"Wed, 23 Dec 2026 14:58:33 +051830", "zone offset is malformed"},     // not whole minutes
      {"Wed, 23 Dec 2026 14:58:33 +053600", "zone offset is out of range"},  // 60 minutes
      {"Wed, 23 Dec 2026 14:58:33 +240000", "zone offset is out of range"},
      {"Wed, 23 Dec 2026 09:28:33 -000000", "zone -0000 is unknown"},
      {"Wed, 23 Dec 2026 14:58:33 +05180", "zone offset is malformed"},
      {"Wed, 23 Dec 2026 14:58:33 +0518000", "zone offset is malformed"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

TEST(ReadDateTime, BlanksAndComments) {
  // Comments stand at every place where a blank may, even around the colons and the comma. In the
  // quoted rows a backslash hides the parenthesis after it; in the row with two backslashes the
  // first quotes the second, so the parenthesis that follows does close the comment.
  const Accepted cases[] = {
      {"Wed,\t23\tDec\t2026\t09:28:33\t+0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"  Wed ,  23 \t Dec   2026  09:28:33   +0000 \t ", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed,23 Dec 2026 09:28:33 +0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"(sent) Wed, 23 Dec 2026 09:28:33 +0000 (UTC)", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (a (nested) comment)", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (a \\) and a \\( quoted)", kRemote,
       "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (\\\\)", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed(a),(b)23(c)Dec(d)2026(e)09(f):(g)28(h):(i)33(j)+0000(k)", kRemote,
       "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09 : 28 : 33 +0000", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed, 23 Dec 2026 09:28:33 GMT ()", kRemote, "Wed, 23 Dec 2026 09:28:33 +0000"},
      {"Wed Dec 23 2026 10:28:33 GMT+0100 (CET) (and more)", kRemote, "Wed, 23 Dec 2026 10:28:33 +0100"},
  };
  for (const Accepted& c : cases) ExpectAccepted(c);
}

TEST(ReadDateTime, DayOfWeekReadButNotChecked) {
  // The date is a Wednesday. A wrong day is still accepted, leaves the seconds unchanged and is
  // written back as given, though in the table's letter case: "SUN" becomes "Sun".
  const Accepted cases[] = {
      {"Mon, 23 Dec 2026 09:28:33 +0000", kRemote, "Mon, 23 Dec 2026 09:28:33 +0000"},
      {"SUN, 23 Dec 2026 09:28:33 +0000", kRemote, "Sun, 23 Dec 2026 09:28:33 +0000"},
      {"Sat Dec 23 2026 09:28:33 GMT+0000", kRemote, "Sat, 23 Dec 2026 09:28:33 +0000"},
  };
  for (const Accepted& c : cases) ExpectAccepted(c);
  DateTimeFields fields;
  ASSERT_TRUE(ReadDateTime("Tue, 23 Dec 2026 09:28:33 +0000", fields, nullptr));
  EXPECT_EQ(fields.weekday, 2);
  // Uses the same fields again on purpose: the 2 left by the Tuesday must give way to -1, since
  // every parse starts from fresh defaults.
  ASSERT_TRUE(ReadDateTime("23 Dec 2026 09:28:33 +0000", fields, nullptr));
  EXPECT_EQ(fields.weekday, -1);
}

TEST(ReadDateTime, Years) {
  // The rows sit on both sides of each rule: 49 is 2049 and 50 is 1950, "00" is 2000 but "000" is
  // 1900. Instants before 1970 are negative. The last second of 1999 is one less than the first of
  // 2000, 946684799 against 946684800, and 29 February 2000 exists because 2000 is divisible by
  // 400.
  const Accepted cases[] = {
      {"1 Jan 00 00:00 +0000", 946684800, "01 Jan 2000 00:00 +0000"},
      {"23 Dec 49 09:28:33 +0000", 2523864513, "23 Dec 2049 09:28:33 +0000"},
      {"1 Jan 50 00:00 +0000", -631152000, "01 Jan 1950 00:00 +0000"},
      {"31 Dec 99 23:59:59 +0000", 946684799, "31 Dec 1999 23:59:59 +0000"},
      {"23 Dec 126 09:28:33 +0000", kRemote, "23 Dec 2026 09:28:33 +0000"},
      {"1 Jan 000 00:00 +0000", -2208988800, "01 Jan 1900 00:00 +0000"},
      {"1 Jan 1900 00:00 +0000", -2208988800, "01 Jan 1900 00:00 +0000"},
      {"29 Feb 2000 12:00 +0000", 951825600, "29 Feb 2000 12:00 +0000"},
      {"31 Dec 9999 23:59:59 +0000", 253402300799, "31 Dec 9999 23:59:59 +0000"},
  };
  for (const Accepted& c : cases) ExpectAccepted(c);
}

TEST(ReadDateTime, LeapSecondReadsAsTheSecondBefore) {
  // One second short of 1798761600, where 2027 begins in UTC. A leap second thus stays in the old
  // year instead of running into the new one.
  ExpectAccepted({"Thu, 31 Dec 2026 23:59:60 +0000", 1798761599, "Thu, 31 Dec 2026 23:59:59 +0000"});
  DateTimeFields fields;
  ASSERT_TRUE(ReadDateTime("Thu, 31 Dec 2026 23:59:60 +0000", fields, nullptr));
  EXPECT_EQ(fields.second, 59);
  EXPECT_TRUE(fields.secondsGiven);
}

TEST(ReadDateTime, ZonesThatSayNothingDefinite) {
  // The one-letter rows show that J gets the general reason, as it is left out of the military
  // test. A zone given only in a comment counts as missing, because comments are skipped before
  // the name is read. Both "+ 0100" and "GMT +0000" fail because nothing may stand between a sign
  // and its digits or between GMT and the sign. With -0060 the range is checked before the test
  // for -0000.
  const Refused cases[] = {
      {"Wed, 23 Dec 2026 09:28:33 -0000", "zone -0000 is unknown"},
      {"Wed Dec 23 2026 09:28:33 GMT-0000", "zone -0000 is unknown"},
      {"Wed, 23 Dec 2026 09:28:33 A", "military zone is unreliable"},
      {"Wed, 23 Dec 2026 09:28:33 N", "military zone is unreliable"},
      {"Wed, 23 Dec 2026 09:28:33 y", "military zone is unreliable"},
      {"Wed, 23 Dec 2026 09:28:33 J", "zone name is unknown"},
      {"Wed, 23 Dec 2026 12:28:33 MSK", "zone name is unknown"},
      {"Wed, 23 Dec 2026 10:28:33 CET", "zone name is unknown"},
      {"Wed, 23 Dec 2026 09:28:33 UTCX", "zone name is unknown"},
      {"Wed, 23 Dec 2026 09:28:33", "zone is missing"},
      {"Wed, 23 Dec 2026 09:28:33 (UTC)", "zone is missing"},
      {"Wed, 23 Dec 2026 09:28:33 2026", "zone is missing"},
      {"Wed, 23 Dec 2026 09:28:33 +000", "zone offset is malformed"},
      {"Wed, 23 Dec 2026 09:28:33 +00000", "zone offset is malformed"},
      {"Wed, 23 Dec 2026 09:28:33 + 0100", "zone offset is malformed"},
      {"Wed, 23 Dec 2026 09:28:33 +2400", "zone offset is out of range"},
      {"Wed, 23 Dec 2026 09:28:33 -0060", "zone offset is out of range"},
      // JavaScript's form names its zone only in the comment.
      {"Wed Dec 23 2026 09:28:33 (UTC)", "zone is not GMT+hhmm"},
      {"Wed Dec 23 2026 09:28:33 GMT", "zone is not GMT+hhmm"},
      {"Wed Dec 23 2026 09:28:33 GMT +0000", "zone is not GMT+hhmm"},
      {"Wed Dec 23 2026 09:28:33 UTC+0000", "zone is not GMT+hhmm"},
      {"Wed Dec 23 2026 09:28:33 +0000", "zone is not GMT+hhmm"},
      {"Wed Dec 23 2026 09:28:33 GMT+01", "zone offset is malformed"},
  };
  for (const Refused& c : cases) ExpectRefused(c);
}

TEST(ReadDateTime, DatesAndTimesThatDoNotExist) {
  // 2027 is no leap year, and 2100 is none either, being divisible by 100 but not by 400. Days 0
  // and 32 and hour 99 have an acceptable number of digits and fail only on their value. "0026"
  // has four digits, so it is taken as the year 26 and not mapped to 2026.
  const Refused cases[] = {
      {"Thu, 31 Apr 2026 09:28:33 +0000", "date does not exist"},
      {"Mon, 29 Feb 2027 09:28:33 +0000", "date does not exist"},
      {"Mon, 29 Feb 2100 09:28:33 +0000", "date does not exist"},
      {"0 Dec 2026 09:28:33 +0000", "date does not exist"},
      {"32 Dec 2026 09:28:33 +0000", "date does not exist"},
      {"Wed Apr 31 2026 09:28:33 GMT+0000", "date does not exist"},
      {"Wed, 23 Dec 2026 24:00:00 +0000", "hour is out of range"},
      {"Wed, 23 Dec 2026 99:28:33 +0000", "hour is out of range"},
      {"Wed, 23 Dec 2026 09:60:33 +0000", "minute is out of range"},
      {"Wed, 23 Dec 2026 09:60 +0000", "minute is out of range"},
      {"Wed, 23 Dec 2026 09:28:61 +0000", "second is out of range"},
      {"Wed, 23 Dec 1899 09:28:33 +0000", "year is before 1900"},
      {"Wed, 23 Dec 0026 09:28:33 +0000", "year is before 1900"},
  };
  for (const Refused& c : cases) ExpectRefused(c);
}

TEST(ReadDateTime, MalformedTexts) {
  // The reason names the first token that did not fit, which may lie before the odd part. An
  // unclosed comment after "Wed," swallows the rest of the text and is reported as such, not as a
  // missing day. "Dec 23 2026" fails on the day of week, since a leading word is always looked up
  // there. In the row with the NUL the explicit length of 32 keeps that character in the string;
  // without it the text would end after the zone and be accepted. In the last row "09" is taken
  // for the year 2009, so the hour is looked for at the colon.
  const Refused cases[] = {
      {"", "date and time are missing"},
      {" \t (only a comment) ", "date and time are missing"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 extra", "text follows the zone"},
      {"Wed, 23 Dec 2026 09:28:33 GMT+0100", "text follows the zone"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 )", "text follows the zone"},
      {"Wed, 23 Dec 2026 09:28:33 +0000\r", "text follows the zone"},
      {std::string("Wed, 23 Dec 2026 09:28:33 +0000\0", 32), "text follows the zone"},
      {"Wed Dec 23 2026 09:28:33 GMT+0000 UTC", "text follows the zone"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (UTC", "comment is not closed"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (a (b) c", "comment is not closed"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (a \\)", "comment is not closed"},
      {"Wed, 23 Dec 2026 09:28:33 +0000 (a \\", "comment is not closed"},
      {"Wed, (23 Dec 2026 09:28:33 +0000", "comment is not closed"},
      {"Foo, 23 Dec 2026 09:28:33 +0000", "day of week is unknown"},
      {"Wednesday, 23 Dec 2026 09:28:33 +0000", "day of week is unknown"},
      {"Dec 23 2026 09:28:33 GMT+0000", "day of week is unknown"},
      {"Wed", "day is missing"},
      {"Wed, Dec 23 2026 09:28:33 +0000", "day is missing"},
      {"123 Dec 2026 09:28:33 +0000", "day has more than two digits"},
      {"23 December 2026 09:28:33 +0000", "month is unknown"},
      {"23 2026 09:28:33 +0000", "month is missing"},
      {"23 Dec", "year is missing"},
      {"23 Dec 6 09:28:33 +0000", "year has one digit"},
      {"23 Dec 02026 09:28:33 +0000", "year has more than four digits"},
      {"23 Dec 2026", "time of day is malformed"},
      {"23 Dec 2026 9:28:33 +0000", "time of day is malformed"},
      {"23 Dec 2026 09:28:3 +0000", "time of day is malformed"},
      {"23 Dec 2026 09-28-33 +0000", "time of day is malformed"},
      {"23 Dec 2026 09:28: +0000", "time of day is malformed"},
      {"23 Dec 2026 0928 +0000", "time of day is malformed"},
      // The C library's own text, with the year last.
      {"Wed Dec 23 09:28:33 2026", "time of day is malformed"},
  };
  for (const Refused& c : cases) ExpectRefused(c);
}

TEST(SecondsSince1970, CountsFromTheEpochInUtc) {
  DateTimeFields fields;
  // The defaults are midnight on 1 January 1970 at offset zero, which is the epoch itself.
  EXPECT_EQ(SecondsSince1970(fields), 0);
  fields.zoneEastSeconds = 3600;
  // Midnight one hour east of UTC comes an hour before midnight in UTC, hence the negative result.
  EXPECT_EQ(SecondsSince1970(fields), -3600);
  // Clears the zone set above; the month stays at 0, January.
  fields = DateTimeFields{};
  fields.year = 2038;
  fields.day = 19;
  fields.hour = 3;
  fields.minute = 14;
  fields.second = 8;
  // One more than a signed 32-bit count can hold, so this fails if the sum is ever narrowed to 32
  // bits.
  EXPECT_EQ(SecondsSince1970(fields), int64_t{1} << 31);
}

TEST(ReadRemoteTime, TheYearAsTheRemoteWroteIt) {
  RemoteTime time;
  // The year comes out as 2026 and not 26: two digits are mapped before the year is stored.
  ASSERT_TRUE(ReadRemoteTime("Wed, 23 Dec 26 09:28:33 +0000", time));
  EXPECT_EQ(time.seconds, kRemote);
  EXPECT_EQ(time.year, 2026);
  // Already 2027 in UTC, still 2026 where the remote is.
  ASSERT_TRUE(ReadRemoteTime("Thu, 31 Dec 2026 23:30:00 -0100", time));
  // Half an hour into 2027 in UTC: 1798761600 + 1800.
  EXPECT_EQ(time.seconds, 1798763400);
  EXPECT_EQ(time.year, 2026);
  std::string reason;
  // Cleared so that the zero checked below can only mean that the failed call left `time` alone.
  time = RemoteTime{};
  EXPECT_FALSE(ReadRemoteTime("Wed, 23 Dec 2026 09:28:33 -0000", time, &reason));
  EXPECT_EQ(reason, "zone -0000 is unknown");
  EXPECT_EQ(time.seconds, 0);
  // Leaves out the reason, so the default null pointer is used on the failing path.
  EXPECT_FALSE(ReadRemoteTime("Wed, 23 Dec 2026 09:28:33 EET", time));
}
