/*
 * Turns the clock-step history into text and back, bounds it, and places a log reading against its
 * steps. ReadStepHistory loads the file and hands its text to ParseStepHistory, which fills the
 * steps and their links; StepHistoryText writes the same form. AskForStepPrints names the log
 * positions that PlaceReading later looks up, so it goes first. The steps must stand oldest first:
 * links join the last one, AddStep trims the front, and PlaceReading walks from the back.
 */
#include "base/step_history.h"

#include <cerrno>
#include <cinttypes>
#include <limits>

#include "base/format.h"
#include "base/numbers.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

constexpr size_t kRecordChunkBytes = 65536;

constexpr const char* kHeader =
    "# The clock steps merol made in this directory, oldest first: the last 100, or 90 days.\n"
    "# A reading taken before a step is not applied. One line a step, then its remotes:\n"
    "#   step before=B after=A change=+C record=R was=W log=NAME reach=N print=P\n"
    "#   link REMOTE ours=O them=T\n"
    "# B and A: our clock just before and just after the set; C: the change reported\n"
    "# (the clock moved a second more); R and W: what lastclok.fil was given and held\n"
    "# (- where it was missing); N: the bytes of the mailer log's text the run read\n"
    "# (carriage returns dropped), P: the print of the bytes before them; O and T:\n"
    "# the remote's two clocks. Times are seconds since 1970; \"%XX\" in a name is a byte.\n";

bool IsPlain(unsigned char c) { return c > ' ' && c < 0x7f && c != '%' && c != '='; }

std::string Encoded(const std::string& text) {
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (IsPlain(byte))
      out += c;
    else
      out += Format("%%%02X", byte);
  }
  return out.empty() ? "%00" : out;  // never an empty field: a name is never empty
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decoded(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "a%4" the mark is at 1 and the size is 3, so it is
    // refused.
    if (i + 2 >= text.size()) return false;
    int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // A zero byte is dropped, so the "%00" that Encoded writes for an empty text reads back as
    // empty.
    if (high != 0 || low != 0) out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The words are views into the line and last only as long as the parsed text does.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// "key=value": the value, where the word holds that key.
bool ValueOf(std::string_view word, std::string_view key, std::string_view& value) {
  if (word.size() <= key.size() || word.substr(0, key.size()) != key || word[key.size()] != '=') return false;
  value = word.substr(key.size() + 1);
  return true;
}

bool DigitsOnly(std::string_view text) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

bool Unsigned(std::string_view text, uint64_t max, uint64_t& value) {
  if (!DigitsOnly(text)) return false;
  value = 0;
  for (char c : text) {
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so value cannot pass max. With max 2147483647 and "2147483648",
    // value is 214748364 at the last digit and (max - 8) / 10 is 214748363: refused. max must be
    // at least 9, or max - digit could wrap.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool Signed(std::string_view text, bool signRequired, int64_t min, int64_t max, int64_t& value) {
  bool negative = !text.empty() && text[0] == '-';
  bool sign = negative || (!text.empty() && text[0] == '+');
  if (signRequired && !sign && text != "0") return false;
  uint64_t magnitude = 0;
  // The magnitude of min, got without negating min itself, which would overflow for INT64_MIN. For
  // INT32_MIN it is 2147483647 + 1.
  uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  if (!Unsigned(sign ? text.substr(1) : text, limit, magnitude)) return false;
  value = negative ? -static_cast<int64_t>(magnitude - 1) - 1 : static_cast<int64_t>(magnitude);
  return true;
}

bool Count32(std::string_view text, int32_t& value) {
  int64_t wide = 0;
  if (!Signed(text, false, INT32_MIN, INT32_MAX, wide)) return false;
  value = static_cast<int32_t>(wide);
  return true;
}

bool Print(std::string_view text, uint64_t& value) {
  // StepHistoryText pads to sixteen digits; at four bits each they just fill value.
  if (text.size() != 16) return false;
  value = 0;
  for (char c : text) {
    int digit = HexValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return true;
}

// The fields must come in this order, none absent or extra. A failure may leave step half filled,
// so the caller keeps it only on true.
bool ReadStep(const std::vector<std::string_view>& w, ClockStep& step) {
  std::string_view v[8];
  const char* keys[] = {"before", "after", "change", "record", "was", "log", "reach", "print"};
  if (w.size() != 9) return false;
  for (size_t k = 0; k < 8; ++k)
    if (!ValueOf(w[k + 1], keys[k], v[k])) return false;
  int32_t was = 0;
  if (!Count32(v[0], step.before) || !Count32(v[1], step.after) ||
      !Signed(v[2], true, INT32_MIN, INT64_C(1) << 31, step.change) || !Count32(v[3], step.record) ||
      (v[4] != "-" && !Count32(v[4], was)) || !Decoded(v[5], step.log) ||
      !Unsigned(v[6], UINT64_MAX, step.reach.reach) || !Print(v[7], step.reach.print))
    return false;
  if (v[4] != "-") step.recordBefore = was;
  return true;
}

bool ReadLink(const std::vector<std::string_view>& w, StepLink& link) {
  std::string_view ours, them;
  return w.size() == 4 && Decoded(w[1], link.remote) && ValueOf(w[2], "ours", ours) &&
         ValueOf(w[3], "them", them) && Count32(ours, link.ours) && Count32(them, link.them);
}

}  // namespace

// A 32-bit distance, so a step across the 2038 wrap keeps its length: from INT32_MAX - 10 to
// INT32_MIN + 65 is 76.
int64_t ClockMove(const ClockStep& step) { return Sub32(step.after, step.before); }

// Stops at the first bad line, leaving the steps before it in history. Only the steps are cleared
// here; exists and contents stay as the caller set them.
bool ParseStepHistory(std::string_view text, StepHistory& history, std::string* problem) {
  history.steps.clear();
  size_t number = 0;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    bool read = false;
    if (words[0] == "step") {
      ClockStep step;
      read = ReadStep(words, step);
      if (read) history.steps.push_back(std::move(step));
    } else if (words[0] == "link" && !history.steps.empty()) {
      StepLink link;
      read = ReadLink(words, link);
      if (read) history.steps.back().links.push_back(std::move(link));
    }
    if (!read) {
      *problem = Format("line %zu is no step", number);
      return false;
    }
  }
  return true;
}

std::string StepHistoryText(const StepHistory& history) {
  std::string text = kHeader;
  for (const ClockStep& s : history.steps) {
    std::string was = s.recordBefore ? std::to_string(*s.recordBefore) : "-";
    // ReadStep needs the sign and the padding: "%+" writes 75 as "+75", and "%016" keeps the
    // leading zeros that Print counts.
    text += Format("step before=%" PRId32 " after=%" PRId32 " change=%+" PRId64 " record=%" PRId32
                   " was=%s log=%s reach=%" PRIu64 " print=%016" PRIx64 "\n",
                   s.before, s.after, s.change, s.record, was.c_str(), Encoded(s.log).c_str(), s.reach.reach,
                   s.reach.print);
    for (const StepLink& link : s.links)
      text += Format("link %s ours=%" PRId32 " them=%" PRId32 "\n", Encoded(link.remote).c_str(), link.ours,
                     link.them);
  }
  return text;
}

// step must not be an element of this history: push_back may move the elements, and step.after is
// read afterwards.
void AddStep(StepHistory& history, const ClockStep& step) {
  std::vector<ClockStep>& steps = history.steps;
  steps.push_back(step);
  size_t keepFrom = steps.size() > kStepsKept ? steps.size() - kStepsKept : 0;
  // After the cut by count, the cut by age: it ends at the first step young enough, one of exactly
  // kStepsKeptSeconds included, and its bound spares the newest.
  while (keepFrom + 1 < steps.size() && Sub32(step.after, steps[keepFrom].after) > kStepsKeptSeconds)
    ++keepFrom;
  steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(keepFrom));
}

StepSide SideOfStep(const ClockStep& step, int32_t ours, uint64_t at, std::optional<uint64_t> printNow) {
  bool atOrBefore = Sub32(ours, step.before) <= 0;
  bool atOrAfter = Sub32(ours, step.after) >= 0;
  // One test alone true settles it. For a step from 1000 to 1076, 1001 passes neither; for one
  // from 1000 to 941, 970 passes both. Equal answers leave it to the log below.
  if (atOrBefore != atOrAfter) return atOrBefore ? StepSide::kBefore : StepSide::kAfter;
  if (!printNow || *printNow != step.reach.print) return StepSide::kUnknown;
  return at < step.reach.reach ? StepSide::kBefore : StepSide::kAfter;
}

Placing PlaceReading(const StepHistory& history, int32_t ours, uint64_t at, const LogText& text) {
  Placing placing;
  // Newest first: a reading taken after one step was taken after the older ones too, so the walk
  // can stop there. On an unknown side, stepsSince and shift keep what the newer steps gave.
  for (size_t k = history.steps.size(); k-- > 0;) {
    const ClockStep& step = history.steps[k];
    StepSide side = SideOfStep(step, ours, at, PrintAt(text, step.reach.reach));
    if (side == StepSide::kAfter) break;
    if (side == StepSide::kUnknown) {
      placing.told = false;
      break;
    }
    ++placing.stepsSince;
    placing.shift += ClockMove(step);
  }
  return placing;
}

void AskForStepPrints(const StepHistory& history, LogText& text) {
  for (const ClockStep& step : history.steps) AskForPrint(text, step.reach.reach);
}

HistoryRead ReadStepHistory(StepHistory& history, std::string* reason) {
  history = StepHistory();
  platform::OpenedFile file = platform::OpenRegularFile(kStepHistoryFile, platform::LinkRule::kNeverFollow);
  if (file.missing) return HistoryRead::kRead;
  if (!file.file.IsOpen()) {
    *reason = file.reason;
    return HistoryRead::kCannotOpen;
  }
  // Read as it comes: most histories are a few kilobytes.
  std::string contents;
  std::vector<char> chunk(kRecordChunkBytes);
  int64_t count = 1;
  // A file of exactly the limit gets one more read, which tells its end from a byte too many.
  while (contents.size() <= kStepHistoryReadBytes && count > 0) {
    count = platform::ReadSome(file.file, chunk.data(), chunk.size());
    if (count > 0) contents.append(chunk.data(), static_cast<size_t>(count));
  }
  // Saved first, as closing the file may change errno.
  int error = errno;
  platform::CloseFile(file.file);
  if (count < 0) {
    *reason = platform::ErrorText(error);
    return HistoryRead::kCannotRead;
  }
  // Set before parsing, so a file with a bad line still comes back with its contents.
  history.exists = true;
  history.contents = contents;
  if (contents.size() > kStepHistoryReadBytes) {
    *reason = "it holds more than 16 MiB";
    return HistoryRead::kMalformed;
  }
  return ParseStepHistory(contents, history, reason) ? HistoryRead::kRead : HistoryRead::kMalformed;
}
