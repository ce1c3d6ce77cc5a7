// The vector kernels, written once over the width of a vector: each loop
// tests `Vector::kWidth` bytes at a time through the few operations that
// `Vector` names, as the memchr crate writes its algorithms over a vector
// type. vector_kernels.cpp includes this file once for each instruction
// set, inside that set's namespace and with the set switched on, after the
// set's `Vector` and the helpers and headers that the loops use; so it has
// no include guard and includes nothing itself.
//
// Every loop stops where its vectors would read past the data and says
// where: the plain form takes the rest, so that the results are exactly
// the plain form's.

// positions >= Vector::kWidth. The last vector overlaps the one before it
// rather than reading past the data.
size_t FindTextOf(const char* data, size_t positions, std::string_view text) {
  const size_t reach = text.size() - 1;
  const Vector::Bytes first = Vector::Splat(text[0]), second = Vector::Splat(text[1]);
  const Vector::Bytes last = Vector::Splat(text[reach]);
  for (size_t at = 0;; at += Vector::kWidth) {
    if (at + Vector::kWidth > positions) {
      if (at == positions) return kNotFound;
      at = positions - Vector::kWidth;
    }
    const char* p = data + at;
    const Vector::Bytes both =
        Vector::And(Vector::Equal(Vector::Load(p), first), Vector::Equal(Vector::Load(p + 1), second));
    const uint32_t mask = Vector::Mask(Vector::And(both, Vector::Equal(Vector::Load(p + reach), last)));
    if (mask != 0) {
      size_t hit = CheckCandidates(data, at, mask, text);
      if (hit != kNotFound) return hit;
    }
    if (at + Vector::kWidth == positions) return kNotFound;
  }
}

// The places of a byte in the 64 at p, one bit each.
uint64_t MaskOf64(const char* p, Vector::Bytes wanted) {
  uint64_t mask = 0;
  for (size_t k = 0; k < 64; k += Vector::kWidth)
    mask |= uint64_t{Vector::Mask(Vector::Equal(Vector::Load(p + k), wanted))} << k;
  return mask;
}

uint64_t CountLinePiecesOf(std::string_view text) {
  const Vector::Bytes newline = Vector::Splat('\n');
  PieceCount count;
  size_t at = 0;
  for (; at + 64 <= text.size(); at += 64) CountNewlines(MaskOf64(text.data() + at, newline), at, count);
  return FinishPieceCount(text, at, count);
}

uint64_t CountLineEndsOf(std::string_view text) {
  const Vector::Bytes newline = Vector::Splat('\n');
  uint64_t count = 0;
  size_t at = 0;
  for (; at + Vector::kWidth <= text.size(); at += Vector::kWidth)
    count += static_cast<uint64_t>(
        __builtin_popcount(Vector::Mask(Vector::Equal(Vector::Load(text.data() + at), newline))));
  return CountLineEndsFrom(text, at, count);
}

// In a CRLF log every line holds a carriage return, and a call per line to
// find and move them cost more than the scan. A vector with up to two is
// closed up in registers and stored in place, within bytes already loaded:
// the bytes before the first come from the vector, those between the two
// from one byte on, the rest from two bytes on. Lines shorter than a vector
// are common enough in a mailer log (rings, short status lines) that a
// second carriage return may not take the slow way; vectors with more go
// byte by byte. Returns where it stopped.
const char* DropCarriageReturnsOf(const char* in, const char* end, char*& to) {
  // Through the reference, each store through a char pointer would make the
  // compiler load it again.
  char* out = to;
  const Vector::Bytes carriageReturn = Vector::Splat('\r');
  for (; end - in >= static_cast<std::ptrdiff_t>(Vector::kWidth + 2); in += Vector::kWidth) {
    const Vector::Bytes chunk = Vector::Load(in);
    const uint32_t mask = Vector::Mask(Vector::Equal(chunk, carriageReturn));
    const uint32_t rest = mask & (mask - 1);
    if (rest & (rest - 1)) {
      for (size_t k = 0; k < Vector::kWidth; ++k) {
        *out = in[k];
        out += in[k] != '\r';
      }
      continue;
    }
    // Without a branch on whether there is one: that branch mispredicts.
    size_t first = static_cast<size_t>(__builtin_ctzll(uint64_t{mask} | uint64_t{1} << Vector::kWidth));
    size_t beforeSecond =
        static_cast<size_t>(__builtin_ctzll(uint64_t{rest} | uint64_t{1} << (Vector::kWidth + 1))) - 1;
    const Vector::Bytes keepChunk = Vector::Load(kFirstBytes + 32 - first);
    const Vector::Bytes keepOneOn = Vector::Load(kFirstBytes + 32 - beforeSecond);
    const Vector::Bytes closed = Vector::Select(
        keepChunk, chunk, Vector::Select(keepOneOn, Vector::Load(in + 1), Vector::Load(in + 2)));
    Vector::Store(out, closed);
    out += Vector::kWidth - (mask != 0) - (rest != 0);
  }
  to = out;
  return in;
}

// Each returns how far the places are marked: the rest is too near the end
// for the vector test, where the longest text would not fit.
size_t MarkTextCandidatesOf(const TestedTexts& tested, std::string_view block, std::vector<uint64_t>& bits) {
  Vector::Bytes first[kTestedTextsMax], inner[kTestedTextsMax], last[kTestedTextsMax];
  for (size_t k = 0; k < tested.count; ++k) {
    first[k] = Vector::Splat(tested.texts[k].first);
    inner[k] = Vector::Splat(tested.texts[k].inner);
    last[k] = Vector::Splat(tested.texts[k].last);
  }
  size_t at = 0;
  for (const size_t longest = LongestTested(tested); at + Vector::kWidth + longest <= block.size() + 1;
       at += Vector::kWidth) {
    const char* p = block.data() + at;
    const Vector::Bytes firsts = Vector::Load(p);
    Vector::Bytes any = Vector::Zero();
    for (size_t k = 0; k < tested.count; ++k) {
      const Vector::Bytes inners = Vector::Load(p + tested.texts[k].innerAt);
      const Vector::Bytes lasts = Vector::Load(p + tested.texts[k].lastAt);
      const Vector::Bytes match =
          Vector::And(Vector::Equal(firsts, first[k]), Vector::Equal(inners, inner[k]));
      any = Vector::Or(any, Vector::And(match, Vector::Equal(lasts, last[k])));
    }
    bits[at / 64] |= uint64_t{Vector::Mask(any)} << (at % 64);
  }
  return at;
}

// Returns where it stopped, a multiple of 64.
size_t MarkTwoCharactersOf(std::string_view block, char a, char b, std::vector<uint64_t>& bitsA,
                           std::vector<uint64_t>& bitsB) {
  const Vector::Bytes wantedA = Vector::Splat(a), wantedB = Vector::Splat(b);
  size_t at = 0;
  for (; at + 64 <= block.size(); at += 64) {
    uint64_t maskA = 0, maskB = 0;
    for (size_t k = 0; k < 64; k += Vector::kWidth) {
      const Vector::Bytes chunk = Vector::Load(block.data() + at + k);
      maskA |= uint64_t{Vector::Mask(Vector::Equal(chunk, wantedA))} << k;
      maskB |= uint64_t{Vector::Mask(Vector::Equal(chunk, wantedB))} << k;
    }
    bitsA[at / 64] = maskA;
    bitsB[at / 64] = maskB;
  }
  return at;
}

// Whether each of the vector's bytes is a digit: c - '0' is at most 9.
Vector::Bytes DigitsAt(const char* p) {
  const Vector::Bytes nine = Vector::Splat(9);
  const Vector::Bytes value = Vector::Subtract(Vector::Load(p), Vector::Splat('0'));
  return Vector::Equal(Vector::MaxUnsigned(value, nine), nine);
}

// From the second place, a vector a step; returns where it stopped.
size_t MarkAddressSlashesOf(std::string_view block, std::vector<uint64_t>& bits) {
  const Vector::Bytes slash = Vector::Splat('/');
  size_t at = 1;
  for (; at + Vector::kWidth + 1 <= block.size(); at += Vector::kWidth) {
    const char* p = block.data() + at;
    const Vector::Bytes slashes = Vector::Equal(Vector::Load(p), slash);
    SetBitsOf(Vector::Mask(Vector::And(slashes, Vector::And(DigitsAt(p - 1), DigitsAt(p + 1)))), at, bits);
  }
  return at;
}
