/*
 * Follows a DOS log piece by piece: whether a session is open, how many there were, and the last
 * exchange line read. ReadDosPiece counts a piece and then tests it either for a start or, inside
 * a session, through ReadInsidePiece, but not for both. ReadInsidePiece touches no session state,
 * only the reading it is given, so a caller that tracks its sessions otherwise can use it too. A
 * text added to the tests inside a session must also go into TextsOfInsideTests.
 */
#include "search/dos_rules.h"

#include "base/text.h"
#include "base/vector_kernels.h"
#include "search/binkd_rules.h"
#include "search/exchange_line.h"

namespace {

constexpr size_t kNotFound = std::string_view::npos;

// The mailer's lines that end every session, whatever the end objects.
constexpr std::string_view kBinkRing = " BINK Ring\n", kBinkDialing = " BINK Dialing ", kRing = "  RING\n",
                           kCalling = "  Calling ";

bool ContainsText(std::string_view piece, std::string_view text) {
  return FindText(piece.data(), piece.size(), text) != kNotFound;
}

// A line holds a newline only as its last character, so a text that ends
// with one is contained only at the line's end.
bool EndsWith(std::string_view line, std::string_view text) {
  // The size is compared first, as the subtraction would wrap round for a line shorter than the
  // text.
  return line.size() >= text.size() && line.substr(line.size() - text.size()) == text;
}

bool StartsSession(const ScanTargets& targets, std::string_view piece) {
  for (const std::string& name : targets.names)
    if (ContainsText(piece, name)) return true;
  return false;
}

// The end tests of a piece inside a session, in their order.
bool EndsSession(const ScanTargets& targets, std::string_view piece) {
  for (const std::string& text : targets.endTexts)
    if (ContainsText(piece, text)) return true;
  // The newline counts towards the 18: "0123456789  RING\n" has 17 characters and ends the
  // session, with one more digit it does not.
  return EndsWith(piece, kBinkRing) || ContainsText(piece, kBinkDialing) ||
         (piece.size() < 18 && EndsWith(piece, kRing)) || ContainsText(piece, kCalling);
}

void ReadInsideSession(DosSessions& sessions, const ScanTargets& targets, std::string_view piece, uint64_t at,
                       bool startsLine) {
  InsidePiece read = ReadInsidePiece(targets, piece, startsLine, sessions.found.reading);
  // The ending piece is not tested as a start, even if it names the remote; the next session needs
  // a later piece.
  if (read == InsidePiece::kEndsSession) sessions.inSession = false;
  if (read != InsidePiece::kExchangeLine) return;
  sessions.found.readingFound = true;
  // ReadInsidePiece does not know the piece's place in the log, so it is set here.
  sessions.found.reading.at = at;
}

}  // namespace

void CountPiece(DosSessions& sessions) {
  // The piece is counted before it can start a session, so a start in the third piece leaves the
  // count at 3.
  if (sessions.found.sessionCount == 0) ++sessions.found.lineCount;
}

void EnterSession(DosSessions& sessions, const ScanTargets& targets, std::string_view piece) {
  ++sessions.found.sessionCount;
  sessions.inSession = true;
  BinkdLine binkdLine;
  // Once true it stays true; later starts are not tested.
  if (!sessions.found.looksLikeBinkd) sessions.found.looksLikeBinkd = ReadBinkdLine(piece, binkdLine);
  if (!targets.nameMatched) return;
  // The first name in the list's order wins, wherever it stands in the piece.
  for (const std::string& name : targets.names)
    if (ContainsText(piece, name)) {
      sessions.found.matchedObject = name;
      return;
    }
}

void ReadDosPiece(DosSessions& sessions, const ScanTargets& targets, std::string_view piece, uint64_t at,
                  bool startsLine) {
  CountPiece(sessions);
  if (sessions.inSession)
    ReadInsideSession(sessions, targets, piece, at, startsLine);
  else if (StartsSession(targets, piece))
    EnterSession(sessions, targets, piece);
}

std::vector<std::string> TextsOfInsideTests(const ScanTargets& targets) {
  std::vector<std::string> texts = targets.endTexts;
  texts.insert(texts.end(), {std::string(kBinkRing), std::string(kBinkDialing), std::string(kRing),
                             std::string(kCalling), targets.keyword});
  return texts;
}

InsidePiece ReadInsidePiece(const ScanTargets& targets, std::string_view piece, bool startsLine,
                            ExchangeReading& reading) {
  // Ends come first: a piece with both an end text and the keyword is not read.
  if (EndsSession(targets, piece)) return InsidePiece::kEndsSession;
  size_t keyword = FindText(piece.data(), piece.size(), targets.keyword);
  if (keyword == kNotFound) return InsidePiece::kOther;
  // Judged only where the keyword stands: most pieces hold none.
  if (!startsLine || !OnlyPrefixBefore(piece.substr(0, keyword))) return InsidePiece::kOther;
  std::string_view fromKeyword = piece.substr(keyword);
  std::string_view text = ExchangeTextFrom(fromKeyword, targets.keyword.size());
  // A full piece without a newline has more of its line to come. A number cut there, 6b2a of
  // 6b2aa3d0, would read as a wrong clock.
  bool lineGoesOn = piece.size() == kLinePieceChars && piece.back() != '\n';
  if (CutInsideDigits(fromKeyword, text, lineGoesOn)) return InsidePiece::kOther;
  // On failure the reading keeps its earlier values.
  bool read = ReadExchangeText(text, targets.delimiter, targets.addSeconds, targets.subtractSeconds, reading);
  return read ? InsidePiece::kExchangeLine : InsidePiece::kOther;
}
