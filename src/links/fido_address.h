// FidoNet addresses as they stand in mailer log lines: zone:net/node with an
// optional .point and an optional @domain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

// Zone, net, node and point are FidoNet's 16-bit fields: a part is one to
// five digits worth at most 65535; a longer digit run is no part.
constexpr uint32_t kAddressPartMax = 65535;
constexpr size_t kAddressPartDigits = 5;

// The characters of a domain, which begins with a letter.
inline bool IsDomainChar(char c) { return IsDigit(c) || IsLetter(c) || c == '.' || c == '-'; }
// The characters an address can hold.
inline bool IsAddressChar(char c) { return IsDomainChar(c) || c == ':' || c == '/' || c == '@'; }

// The grammar's steps, for the parser below and for the scans that look for
// addresses inside longer text.

// Where the digit run at `at` ends.
size_t DigitsEnd(std::string_view line, size_t at);
// The net and node of an address whose zone ends at the colon: a digit
// before the colon, one to five net digits, the slash, the node's digits
// (a run that may be longer than a part). False when none stands there.
bool NodeAfterZone(std::string_view line, size_t colon, size_t& nodeStart, size_t& nodeEnd);
// The colon of an address whose net ends at the slash: a digit either side
// of the slash, one to five net digits from `from` on, behind a colon that
// has a digit before it; npos when there is none.
size_t ColonOfNet(std::string_view line, size_t from, size_t slash);
// Where the point's digits begin after a node that ends at `at` (a '.' and
// a digit), and where a domain begins after the address part that ends at
// `at` (an '@' and a letter); npos when none follows.
size_t PointStartAt(std::string_view line, size_t at);
size_t DomainStartAt(std::string_view line, size_t at);

struct FidoAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  bool hasPoint = false;  // ".0" written, as against no point at all
  std::string domain;     // a letter, then letters, digits, '.' and '-'; empty when none
  std::string text;       // as found, "2:250/1.3@fidonet"
};

// Every address on the line, left to right, each as long as it goes: the
// digits before the colon are all the zone's, a "." or "@" with nothing
// valid behind it is not part of the address.
std::vector<FidoAddress> FindFidoAddresses(std::string_view line);
// The same into a list the caller keeps, for a scan of many lines.
void FindFidoAddresses(std::string_view line, std::vector<FidoAddress>& found);

// The text as one address and nothing else.
std::optional<FidoAddress> ParseFidoAddress(std::string_view text);

// The report's order: zone, net, node and point as numbers (no point before
// an explicit .0), then domain, then the text as found.
bool AddressBefore(const FidoAddress& a, const FidoAddress& b);
