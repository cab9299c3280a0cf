// The path pattern matcher against a plain reference matcher written from the
// matcher's documented rules (services/fs/glob.h): a pattern and a path,
// separated by the first NUL byte. Also: a pattern made by escapeGlob matches
// its own path, and "**" matches every path.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "services/fs/glob.h"

namespace {

using tarnwick::services::fs::escapeGlob;
using tarnwick::services::fs::Glob;

// A character of the text: a code point of well-formed UTF-8, or a byte that
// is not part of one (kept apart from every code point).
struct Unit {
  // The code point, or the raw byte when stray is set. Byte 0xE9 on its own and the code point
  // U+00E9 share this value, so only the flag tells them apart.
  std::uint32_t value;
  bool stray;
  bool operator==(const Unit&) const = default;
};

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// each byte that does not begin a whole sequence stands for itself.
std::vector<Unit> unitsOf(std::string_view text) {
  std::vector<Unit> units;
  std::size_t at = 0;
  while (at < text.size()) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])); };
    std::uint32_t b0 = byte(0);
    std::size_t width = 0;
    // The bounds apply to the second byte only; later bytes may be anything from 0x80 to 0xBF.
    std::uint32_t low = 0x80, high = 0xBF, value = 0;
    if (b0 < 0x80) {
      units.push_back({b0, false});
      ++at;
      continue;
    }
    // Any other lead byte, such as 0x80, 0xC0 or 0xF5, leaves width at 0 and so ends up stray.
    if (b0 >= 0xC2 && b0 <= 0xDF) width = 2, value = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF) width = 3, value = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4) width = 4, value = b0 & 0x07;
    // Four lead bytes narrow the second byte: E0 and F0 to shut out overlong forms, ED surrogates,
    // F4 values above U+10FFFF.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
    // Checked before the loop so that a sequence cut off by the end of the text is never read past
    // it.
    bool whole = width > 0 && at + width <= text.size();
    for (std::size_t i = 1; whole && i < width; ++i) {
      std::uint32_t b = byte(i);
      whole = i == 1 ? b >= low && b <= high : (b & 0xC0) == 0x80;
      value = (value << 6) | (b & 0x3F);
    }
    // Only one byte is consumed, so the bytes after it are judged afresh: E2 82 41 gives stray E2,
    // stray 82, then the letter A.
    if (!whole) {
      units.push_back({b0, true});
      ++at;
      continue;
    }
    units.push_back({value, false});
    at += width;
  }
  return units;
}

bool isSeparator(const Unit& u) { return !u.stray && (u.value == '/' || u.value == '\\'); }
bool isAsciiLetter(const Unit& u) {
  return !u.stray && ((u.value >= 'a' && u.value <= 'z') || (u.value >= 'A' && u.value <= 'Z'));
}
// Folds ASCII only: 'A' (0x41) becomes 0x61, while other letters must match exactly.
std::uint32_t folded(const Unit& u) { return isAsciiLetter(u) ? (u.value | 0x20) : u.value; }
bool is(const Unit& u, char c) { return !u.stray && u.value == static_cast<unsigned char>(c); }

bool sameCharacter(const Unit& a, const Unit& b) {
  if (a.stray != b.stray) return false;
  if (a.stray) return a.value == b.value;
  if (isSeparator(a) && isSeparator(b)) return true;
  return folded(a) == folded(b);
}

struct Element {
  enum Kind { Literal, Separator, One, Class, Star, DoubleStar } kind;
  // Read for Literal only; negated and ranges are read for Class only.
  Unit literal{0, false};
  bool negated = false;
  std::vector<std::pair<Unit, Unit>> ranges{};
};

std::vector<Element> parse(const std::vector<Unit>& p) {
  std::vector<Element> elements;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (isSeparator(p[i])) {
      elements.push_back({Element::Separator});
    } else if (is(p[i], '*')) {
      std::size_t run = i;
      while (run < p.size() && is(p[run], '*')) ++run;
      bool startsName = i == 0 || isSeparator(p[i - 1]);
      bool endsName = run == p.size() || isSeparator(p[run]);
      elements.push_back({run - i == 2 && startsName && endsName ? Element::DoubleStar : Element::Star});
      // Stops on the last star, as the loop's own increment steps past it.
      i = run - 1;
    } else if (is(p[i], '?')) {
      elements.push_back({Element::One});
    } else if (is(p[i], '[')) {
      Element cls{Element::Class};
      std::size_t at = i + 1;
      if (at < p.size() && (is(p[at], '!') || is(p[at], '^'))) cls.negated = true, ++at;
      bool closed = false;
      // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a'.
      for (bool first = true; at < p.size(); first = false) {
        if (!first && is(p[at], ']')) {
          closed = true;
          break;
        }
        // A '-' just before the closing ']' is a plain member, so "[a-]" holds 'a' and '-'.
        if (at + 2 < p.size() && is(p[at + 1], '-') && !is(p[at + 2], ']')) {
          cls.ranges.push_back({p[at], p[at + 2]});
          at += 3;
        } else {
          cls.ranges.push_back({p[at], p[at]});
          at += 1;
        }
      }
      if (closed) {
        elements.push_back(std::move(cls));
        i = at;
      } else {
        // Without a closing ']' the collected ranges are dropped and i stays put, so the rest is
        // parsed as usual: "[a*" becomes '[', 'a' and a Star.
        elements.push_back({Element::Literal, p[i]});
      }
    } else {
      elements.push_back({Element::Literal, p[i]});
    }
  }
  return elements;
}

bool inClass(const Element& cls, const Unit& c) {
  // Comes before the negation, or "[!a]" would match a separator.
  if (isSeparator(c)) return false;
  // For ranges, stray bytes rank after every code point, in byte order.
  auto rank = [](const Unit& u) { return u.stray ? 0x110000u + u.value : u.value; };
  auto within = [&](const Unit& x) {
    for (const auto& [first, last] : cls.ranges)
      if (rank(first) <= rank(x) && rank(x) <= rank(last)) return true;
    return false;
  };
  bool member = within(c);
  // Tries both cases of the character instead of folding the range ends, which would turn "[Z-a]"
  // into an empty range.
  if (isAsciiLetter(c)) member = member || within({c.value & ~0x20u, false}) || within({c.value | 0x20u, false});
  return member != cls.negated;
}

class Reference {
 public:
  Reference(std::vector<Element> elements, std::vector<Unit> path)
      : e_(std::move(elements)), s_(std::move(path)), memo_((e_.size() + 1) * (s_.size() + 1), -1) {}
  bool matches() { return at(0, 0); }

 private:
  // Tells whether the elements from i on match all of the path from j on. Every recursive call
  // raises i or j, so it ends.
  bool at(std::size_t i, std::size_t j) {
    // The reference outlives the recursive calls because memo_ is never resized after
    // construction.
    signed char& memo = memo_[i * (s_.size() + 1) + j];
    if (memo >= 0) return memo;
    bool result;
    if (i == e_.size()) {
      result = j == s_.size();
    } else {
      const Element& e = e_[i];
      switch (e.kind) {
        case Element::Star:
          // Either the star ends here, or it takes one more character and stays the current
          // element.
          result = at(i + 1, j) || (j < s_.size() && !isSeparator(s_[j]) && at(i, j + 1));
          break;
        case Element::DoubleStar:
          result = at(i + 1, j) || (j < s_.size() && at(i, j + 1));
          break;
        case Element::Separator:
          result = j < s_.size() && isSeparator(s_[j]) && at(i + 1, j + 1);
          break;
        case Element::One:
          result = j < s_.size() && !isSeparator(s_[j]) && at(i + 1, j + 1);
          break;
        case Element::Class:
          result = j < s_.size() && inClass(e, s_[j]) && at(i + 1, j + 1);
          break;
        default:
          result = j < s_.size() && sameCharacter(e.literal, s_[j]) && at(i + 1, j + 1);
          break;
      }
    }
    memo = result;
    return result;
  }

  std::vector<Element> e_;
  std::vector<Unit> s_;
  // One cell for each pair of positions, both ends included: -1 until worked out, then 0 or 1.
  // Must stay declared after e_ and s_, whose sizes its initializer reads.
  std::vector<signed char> memo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // With no NUL the whole input is the pattern and the path is empty; NULs after the first belong
  // to the path.
  auto split = input.find('\0');
  std::string_view pattern = input.substr(0, split);
  std::string_view path = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  const bool matched = Glob(pattern).matches(path);
  Reference reference(parse(unitsOf(pattern)), unitsOf(path));
  FUZZ_CHECK(matched == reference.matches());

  FUZZ_CHECK(Glob(escapeGlob(path)).matches(path));
  // The pattern half serves as a path here, so its wildcards must be matched as plain characters.
  FUZZ_CHECK(Glob(escapeGlob(pattern)).matches(pattern));
  FUZZ_CHECK(Glob("**").matches(path));
  return 0;
}
