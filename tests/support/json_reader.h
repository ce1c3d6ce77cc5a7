// A strict reader of one JSON document, for the tests of merol --links
// --json: whatever it accepts is JSON, and what it reads back is what the
// document says. Strings keep \u00XX escapes as the byte of that value.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Parses a JSON text by recursive descent into a tree of values that own their contents. One
// reader with a single cursor serves the whole document: the value parser looks at the next
// character, hands over to the string, word or number parser, and calls itself for members and
// items. A false from a parser ends the whole read, so callers see a full tree or nothing. Lookups
// on the finished tree do not fail either: a name that is not there gives a null value.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool flag = false;
  std::string text;  // a number as written, or a string's value
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> fields;
  std::vector<std::string> order;  // the fields' names as they stand

  bool IsNull() const { return kind == Kind::kNull; }
  // Gives 0 where the text holds no leading digits, as for null, and the nearest limit of long
  // long on overflow.
  long long Integer() const { return std::strtoll(text.c_str(), nullptr, 10); }
  const JsonValue& operator[](const std::string& name) const {
    // One shared null stands for every absent field, so chained lookups work at any depth; only
    // Has tells an absent field from one that is null.
    static const JsonValue missing;
    auto found = fields.find(name);
    return found == fields.end() ? missing : found->second;
  }
  bool Has(const std::string& name) const { return fields.count(name) != 0; }
};

class JsonReader {
 public:
  // The document, or nothing when it is not exactly one JSON value.
  static std::optional<JsonValue> Read(const std::string& text) {
    JsonReader reader(text);
    JsonValue value;
    if (!reader.Value(value, 0)) return std::nullopt;
    reader.Blanks();
    // Refuses leftovers: of "1.5" the number parser takes "1", and the cursor stops at the point.
    if (reader.at_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonReader(const std::string& text) : text_(text) {}

  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  bool Eat(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(const char* word) {
    std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    out.clear();
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused
      // as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      char e = text_[at_++];
      // The two strings pair by position: 'n' is at index 5 of the first, the line feed at index 5
      // of the second.
      const std::string simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
      if (simple.find(e) != std::string::npos) {
        out += meant[simple.find(e)];
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        int code = 0;
        for (int i = 0; i < 4; ++i) {
          int digit = HexDigit(text_[at_++]);
          if (digit < 0) return false;
          code = code * 16 + digit;
        }
        if (code > 0xff) return false;  // none of ours
        out += static_cast<char>(code);
      } else {
        return false;
      }
    }
    return false;
  }
  bool Number(std::string& out) {
    size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    // Needs a digit, and no leading zero: "-" and "007" are refused, "0" and "-0" pass.
    if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) return false;
    out = text_.substr(start, at_ - start);
    return true;
  }
  bool Value(JsonValue& value, int depth) {
    // Bounds the recursion; the outermost value has depth 0.
    if (depth > 20) return false;
    Blanks();
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '{') {
      value.kind = JsonValue::Kind::kObject;
      ++at_;
      if (Eat('}')) return true;
      do {
        std::string name;
        JsonValue field;
        // A comma must be followed by another name, so {"a":1,} fails here, as does a repeated
        // name.
        if (!String(name) || !Eat(':') || !Value(field, depth + 1) || value.fields.count(name)) return false;
        value.order.push_back(name);
        value.fields[name] = field;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      value.kind = JsonValue::Kind::kArray;
      ++at_;
      if (Eat(']')) return true;
      do {
        JsonValue item;
        if (!Value(item, depth + 1)) return false;
        value.items.push_back(item);
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return String(value.text);
    }
    // The kind is left as it is, so this relies on the caller passing a fresh value, null by
    // default.
    if (Word("null")) return true;
    if (Word("true") || Word("false")) {
      value.kind = JsonValue::Kind::kBool;
      // The cursor is just past the word: "true" ends in "ue", "false" in "se".
      value.flag = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return true;
    }
    value.kind = JsonValue::Kind::kNumber;
    return Number(value.text);
  }

  // Only a reference: the text must outlive the reader, which lives no longer than the call to
  // Read.
  const std::string& text_;
  size_t at_ = 0;
};
