/*
 * Checks the address scanner, the whole-text parser and the report's order against literal lines.
 * The scanner tables go through Texts, so a row fails on a missing, extra, misplaced or wrongly
 * cut address alike; the fields have a test of their own, since a misread number would not show in
 * the text. The hostile lines are long enough for a scan quadratic in the line's length to stall.
 */
#include "links/fido_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(std::string_view line) {
  std::vector<std::string> texts;
  for (const FidoAddress& a : FindFidoAddresses(line)) texts.push_back(a.text);
  return texts;
}

using Found = std::vector<std::string>;

}  // namespace

TEST(FindFidoAddresses, TokensAsFoundOnALine) {
  struct Case {
    std::string line;
    Found found;
  } cases[] = {
      {"2:250/1", {"2:250/1"}},
      {"12:250/1", {"12:250/1"}},  // the digits before the colon are all the zone's
      {"2:250/1.", {"2:250/1"}},
      {"2:250/1.x", {"2:250/1"}},
      {"2:250/1,", {"2:250/1"}},
      {"(2:250/1)", {"2:250/1"}},
      {"2:250/1@fidonet", {"2:250/1@fidonet"}},
      {"2:250/1.3@fidonet.", {"2:250/1.3@fidonet"}},
      {"2:250/1@fido-net.org-", {"2:250/1@fido-net.org"}},
      {"2:250/1@", {"2:250/1"}},
      {"2:250/1@.net", {"2:250/1"}},
      {"2:250/1@7net", {"2:250/1"}},      // a domain begins with a letter
      {"2:250/1@fido_net", {"2:250/1"}},  // a name with '_' is no domain
      {"2:250/1@2:250/2", {"2:250/1", "2:250/2"}},
      {"2:250/1.0", {"2:250/1.0"}},
      {"+ 23 Dec 03:30:05 BINK Calling 2:250/1 (Node One) via 1:234/7.5", {"2:250/1", "1:234/7.5"}},
      {"addr: 2:5020/52@fidonet 2:5020/53@fidonet", {"2:5020/52@fidonet", "2:5020/53@fidonet"}},
      {"node2:250/1", {"2:250/1"}},
      {"-2:250/1", {"2:250/1"}},
      {"1:2:250/1", {"2:250/1"}},
      {"2:250/1:3/4", {"2:250/1"}},  // ":3/4" has no zone
      {"", {}},
      {"2:250", {}},
      {"2:250/", {}},
      {":250/1", {}},
      {"2 :250/1", {}},
      {"2: 250/1", {}},
      {"2:250 /1", {}},
      {"03:30:05", {}},
      {"2/250:1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(c.line), c.found) << c.line;
}

// ReadPart checks a part's length before it adds up the digits, so it never gets past 99999 and
// the twenty-digit zone can't wrap round to a small number. Length and value are separate
// refusals: 65536 has five digits and fails on value, 000002 is worth 2 and fails on length.
TEST(FindFidoAddresses, PartsAreSixteenBitNumbers) {
  struct Case {
    std::string line;
    Found found;
  } cases[] = {
      {"65535:65535/65535.65535", {"65535:65535/65535.65535"}},
      {"0:0/0.0", {"0:0/0.0"}},
      {"00002:00250/00001", {"00002:00250/00001"}},
      {"65536:1/1", {}},
      {"1:65536/1", {}},
      {"1:1/65536", {}},
      {"1:1/1.65536", {}},   // a point written is read, not dropped
      {"000002:250/1", {}},  // six digits: no part, however small
      {"2:250/000001", {}},
      {"2:250/1.000001", {}},
      {"123456:250/1 2:250/1", {"2:250/1"}},
      {"99999999999999999999:1/1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(c.line), c.found) << c.line;
}

// The dot before the '@' begins the point, the one after it belongs to the domain. Both addresses
// have point 0; hasPoint alone tells the written .0 from none.
TEST(FindFidoAddresses, ReadsTheFields) {
  std::vector<FidoAddress> found = FindFidoAddresses("x 21:4/65535.0@Fido-Net.1 and 3:2/1");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].zone, 21);
  EXPECT_EQ(found[0].net, 4);
  EXPECT_EQ(found[0].node, 65535);
  EXPECT_EQ(found[0].point, 0);
  EXPECT_TRUE(found[0].hasPoint);
  EXPECT_EQ(found[0].domain, "Fido-Net.1");
  EXPECT_EQ(found[0].text, "21:4/65535.0@Fido-Net.1");
  EXPECT_EQ(found[1].zone, 3);
  EXPECT_EQ(found[1].net, 2);
  EXPECT_EQ(found[1].node, 1);
  EXPECT_FALSE(found[1].hasPoint);
  EXPECT_EQ(found[1].domain, "");
}

TEST(FindFidoAddresses, HostileLines) {
  // The length is given, 7 + 1 + 5 characters, because a string made from the bare pointer would
  // stop at the NUL. The literal is split after \0, or the 3 would become part of the octal
  // escape.
  const std::string nul(
      "2:250/1\0"
      "3:4/5",
      13);
  EXPECT_EQ(Texts(nul), (Found{"2:250/1", "3:4/5"}));
  EXPECT_EQ(Texts(std::string("\0\0\0", 3)), Found{});
  // Split too, as a hex escape takes in every hex digit that follows: \xfe would swallow the 2.
  EXPECT_EQ(Texts("\xff\xfe"
                  "2:250/1\xe9"),
            Found{"2:250/1"});

  std::string colons;
  for (int i = 0; i < 200000; ++i) colons += "1:";
  // No colon here has a net and a slash behind it, so NodeAfterZone turns each down within a
  // character or two; with 1/1 appended, the last one passes.
  EXPECT_EQ(Texts(colons), Found{});
  EXPECT_EQ(Texts(colons + "1/1"), Found{"1:1/1"});

  std::string digits(1000000, '7');
  // As a zone the long run passes NodeAfterZone and is walked back over once before ReadPart
  // refuses its length; as a net it is refused by NodeAfterZone itself.
  EXPECT_EQ(Texts(digits + ":1/1"), Found{});
  EXPECT_EQ(Texts("1:" + digits + "/1"), Found{});
  EXPECT_EQ(Texts(digits + " 2:250/1"), Found{"2:250/1"});

  std::string many;
  // The closing slash ends the domain. Without it the next zone's 1 would join on to make a1, and
  // that next address would begin inside the one before and be skipped.
  for (int i = 0; i < 100000; ++i) many += "1:2/3.4@a/";
  std::vector<FidoAddress> found = FindFidoAddresses(many);
  ASSERT_EQ(found.size(), 100000u);
  EXPECT_EQ(found.back().text, "1:2/3.4@a");

  std::string longDomain = "1:2/3@" + std::string(1000000, 'd');
  found = FindFidoAddresses(longDomain);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].domain.size(), 1000000u);
}

TEST(ParseFidoAddress, TheWholeTextOrNothing) {
  EXPECT_EQ(ParseFidoAddress("2:250/1.3@fidonet")->text, "2:250/1.3@fidonet");
  EXPECT_EQ(ParseFidoAddress("2:250/1")->node, 1);
  // Some of these do begin with an address, but reading stops short of the end: "2:250/1." has
  // eight characters, its address seven.
  for (const char* text : {"", "2:250/1.", "2:250/1 ", " 2:250/1", "2:250/1@", "2:250/1,", "2:250",
                           "x2:250/1", "2:250/1@fido_net", "70000:1/1"})
    EXPECT_FALSE(ParseFidoAddress(text)) << text;
}

TEST(AddressBefore, NumbersThenPointThenDomainThenText) {
  // Listed in the report's order.
  const char* ordered[] = {"1:234/7",
                           "2:3/1",
                           "2:20/1",
                           "2:250/01",
                           "2:250/1",
                           "2:250/1.0",
                           "2:250/1.00",
                           "2:250/01.1@fidonet",
                           "2:250/1.1@fidonet",
                           "2:250/1.1@othernet",
                           "2:250/1.2",
                           "2:250/3",
                           "2:250/10",
                           "2:251/1",
                           "3:1/1",
                           "10:1/1"};
  std::vector<FidoAddress> addresses;
  for (const char* text : ordered) addresses.push_back(*ParseFidoAddress(text));
  // Each pair is compared both ways and each entry with itself, where i < j is false: std::sort
  // needs a strict order.
  for (size_t i = 0; i < addresses.size(); ++i)
    for (size_t j = 0; j < addresses.size(); ++j)
      EXPECT_EQ(AddressBefore(addresses[i], addresses[j]), i < j) << ordered[i] << " " << ordered[j];
  std::vector<FidoAddress> shuffled(addresses.rbegin(), addresses.rend());
  // No two entries tie, as the text decides last (2:250/01 before 2:250/1), so even an unstable
  // sort has one right result.
  std::sort(shuffled.begin(), shuffled.end(), AddressBefore);
  for (size_t i = 0; i < shuffled.size(); ++i) EXPECT_EQ(shuffled[i].text, ordered[i]);
}
