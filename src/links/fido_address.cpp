#include "links/fido_address.h"

#include <tuple>

namespace {

bool Follows(std::string_view line, size_t at, char c) { return at < line.size() && line[at] == c; }

// The whole digit run at `at` as one part; `end` is where the run stops.
bool ReadPart(std::string_view line, size_t at, uint16_t& value, size_t& end) {
  uint32_t number = 0;
  end = at;
  for (; end < line.size() && IsDigit(line[end]); ++end)
    if (end - at < kAddressPartDigits) number = number * 10 + static_cast<uint32_t>(line[end] - '0');
  if (end == at || end - at > kAddressPartDigits || number > kAddressPartMax) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

// Where the domain that begins at `at` ends (`at` when there is none). It
// begins with a letter, so "2:250/1@2:250/2" is two addresses; a closing '.'
// or '-' is the line's punctuation; a run glued to a '_' is some other name.
size_t DomainEnd(std::string_view line, size_t at) {
  if (at >= line.size() || !IsLetter(line[at])) return at;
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
  if (Follows(line, p, '.') && p + 1 < line.size() && IsDigit(line[p + 1])) {
    if (!ReadPart(line, p + 1, address.point, p)) return false;
    address.hasPoint = true;
  }
  if (Follows(line, p, '@')) {
    size_t domainEnd = DomainEnd(line, p + 1);
    if (domainEnd > p + 1) {
      address.domain = std::string(line.substr(p + 1, domainEnd - p - 1));
      p = domainEnd;
    }
  }
  address.text = std::string(line.substr(at, p - at));
  end = p;
  return true;
}

}  // namespace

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
    size_t slash = colon + 1;
    while (slash < line.size() && IsDigit(line[slash])) ++slash;
    if (slash == colon + 1 || !Follows(line, slash, '/')) continue;
    size_t zone = colon;
    while (zone > 0 && IsDigit(line[zone - 1])) --zone;
    FidoAddress address;
    size_t end = 0;
    if (zone == colon || zone < free || !ReadAddressAt(line, zone, address, end)) continue;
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
