#include "links/fido_address.h"

#include <tuple>

namespace {

bool Follows(std::string_view line, size_t at, char c) { return at < line.size() && line[at] == c; }

// The whole digit run at `at` as one part; `end` is where the run stops.
bool ReadPart(std::string_view line, size_t at, uint16_t& value, size_t& end) {
  end = DigitsEnd(line, at);
  if (end == at || end - at > kAddressPartDigits) return false;
  uint32_t number = 0;
  for (size_t k = at; k < end; ++k) number = number * 10 + static_cast<uint32_t>(line[k] - '0');
  if (number > kAddressPartMax) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

// Where the domain that begins at `at` ends (`at` when there is none). It
// begins with a letter, so "2:250/1@2:250/2" is two addresses; a closing '.'
// or '-' is the line's punctuation; a run glued to a '_' is some other name.
size_t DomainEnd(std::string_view line, size_t at) {
  size_t end = at;
  while (end < line.size() && IsDomainChar(line[end])) ++end;
  if (Follows(line, end, '_')) return at;
  while (line[end - 1] == '.' || line[end - 1] == '-') --end;
  return end;
}

// The address whose zone is the digit run at `at`; `end` is one past it.
bool ReadAddressAt(std::string_view line, size_t at, FidoAddress& address, size_t& end) {
  size_t p = at;
  if (!ReadPart(line, p, address.zone, p) || !Follows(line, p, ':')) return false;
  if (!ReadPart(line, p + 1, address.net, p) || !Follows(line, p, '/')) return false;
  if (!ReadPart(line, p + 1, address.node, p)) return false;
  size_t point = PointStartAt(line, p);
  if (point != std::string_view::npos) {
    if (!ReadPart(line, point, address.point, p)) return false;
    address.hasPoint = true;
  }
  size_t domain = DomainStartAt(line, p);
  if (domain != std::string_view::npos) {
    size_t domainEnd = DomainEnd(line, domain);
    if (domainEnd > domain) {
      address.domain = std::string(line.substr(domain, domainEnd - domain));
      p = domainEnd;
    }
  }
  address.text = std::string(line.substr(at, p - at));
  end = p;
  return true;
}

}  // namespace

size_t DigitsEnd(std::string_view line, size_t at) {
  while (at < line.size() && IsDigit(line[at])) ++at;
  return at;
}

bool NodeAfterZone(std::string_view line, size_t colon, size_t& nodeStart, size_t& nodeEnd) {
  if (colon == 0 || !IsDigit(line[colon - 1])) return false;
  size_t slash = DigitsEnd(line, colon + 1);
  if (slash == colon + 1 || slash - colon - 1 > kAddressPartDigits || !Follows(line, slash, '/'))
    return false;
  nodeStart = slash + 1;
  nodeEnd = DigitsEnd(line, nodeStart);
  return nodeEnd > nodeStart;
}

size_t ColonOfNet(std::string_view line, size_t from, size_t slash) {
  if (slash == 0 || slash + 1 >= line.size() || !IsDigit(line[slash - 1]) || !IsDigit(line[slash + 1]))
    return std::string_view::npos;
  size_t net = slash;
  while (net > from && slash - net <= kAddressPartDigits && IsDigit(line[net - 1])) --net;
  if (net <= from + 1 || slash - net > kAddressPartDigits || line[net - 1] != ':' || !IsDigit(line[net - 2]))
    return std::string_view::npos;
  return net - 1;
}

size_t PointStartAt(std::string_view line, size_t at) {
  return Follows(line, at, '.') && at + 1 < line.size() && IsDigit(line[at + 1]) ? at + 1
                                                                                 : std::string_view::npos;
}

size_t DomainStartAt(std::string_view line, size_t at) {
  return Follows(line, at, '@') && at + 1 < line.size() && IsLetter(line[at + 1]) ? at + 1
                                                                                  : std::string_view::npos;
}

// Every address has its colon, so the search goes from colon to colon: most
// characters of a line are looked at once, by the search for the colon. An
// address begins where the digits before its colon begin, never inside an
// address found before it.
std::vector<FidoAddress> FindFidoAddresses(std::string_view line) {
  std::vector<FidoAddress> found;
  FindFidoAddresses(line, found);
  return found;
}

void FindFidoAddresses(std::string_view line, std::vector<FidoAddress>& found) {
  found.clear();
  size_t free = 0;  // where the next address may begin
  for (size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
    // Most colons are a time of day's: no net and '/' behind them.
    size_t nodeStart = 0, nodeEnd = 0;
    if (!NodeAfterZone(line, colon, nodeStart, nodeEnd)) continue;
    size_t zone = colon;
    while (zone > 0 && IsDigit(line[zone - 1])) --zone;
    FidoAddress address;
    size_t end = 0;
    if (zone < free || !ReadAddressAt(line, zone, address, end)) continue;
    found.push_back(std::move(address));
    free = end;
  }
}

std::optional<FidoAddress> ParseFidoAddress(std::string_view text) {
  FidoAddress address;
  size_t end = 0;
  if (text.empty() || !ReadAddressAt(text, 0, address, end) || end != text.size()) return std::nullopt;
  return address;
}

bool AddressBefore(const FidoAddress& a, const FidoAddress& b) {
  return std::tie(a.zone, a.net, a.node, a.point, a.hasPoint, a.domain, a.text) <
         std::tie(b.zone, b.net, b.node, b.point, b.hasPoint, b.domain, b.text);
}
