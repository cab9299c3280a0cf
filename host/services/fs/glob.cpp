/*
 * Matches whole paths against wildcard patterns. The constructor decodes a pattern into code
 * points and turns them into tokens once; matching decodes each path the same way and runs the
 * tokens over it, so both sides compare like with like. Single-character tokens are judged by one
 * test, while the two kinds of run are handled in the matching loop itself. A finished pattern is
 * not changed by matching. The escaping helper works on the pattern's text, before it is parsed.
 */
#include "services/fs/glob.h"

#include <algorithm>

namespace tarnwick::services::fs {
namespace {

// Above every code point: where a byte that is not UTF-8 goes, so that it
// equals only itself.
constexpr char32_t kStrayByte = 0x110000;

bool isSeparator(char32_t c) { return c == U'/' || c == U'\\'; }

char32_t upperAscii(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }
char32_t lowerAscii(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

// Decodes UTF-8 without ever failing: a byte that starts no valid sequence becomes one stray value
// of its own, so no input byte is dropped.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so as leads
    // they get width 0 and end up stray.
    std::size_t width = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                                                       : 0;
    bool whole = width > 0 && at + width <= text.size();
    for (std::size_t i = 1; whole && i < width; ++i) whole = (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
    if (whole && width > 1) {
      // Overlong forms, surrogates and values above U+10FFFF are not UTF-8
      // (an overlong "/" must not match a separator).
      auto second = static_cast<unsigned char>(text[at + 1]);
      whole = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
              !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
    }
    if (!whole) {
      out.push_back(kStrayByte + lead);
      // Only the lead is consumed, so the bytes after it are read afresh: E2 41 gives a stray E2
      // and then "A".
      at += 1;
      continue;
    }
    // The lead keeps its payload bits and each continuation byte adds six: C3 A9 gives 3, then 3 *
    // 64 + 0x29 = 0xE9.
    char32_t c = width == 1 ? lead : width == 2 ? lead & 0x1F : width == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < width; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    out.push_back(c);
    at += width;
  }
  return out;
}

}  // namespace

Glob::Glob(std::string_view pattern) : pattern_(pattern) {
  std::vector<char32_t> chars = codePoints(pattern);
  const std::size_t n = chars.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = chars[i];
    if (isSeparator(c)) {
      tokens_.emplace_back(Kind::Separator);
    } else if (c == U'*') {
      std::size_t end = i;
      while (end < n && chars[end] == U'*') ++end;
      // Just two stars standing alone between separators or the pattern's ends cross folders;
      // "a**" and "***" stay within one name.
      bool wholeName = end - i == 2 && (i == 0 || isSeparator(chars[i - 1])) && (end == n || isSeparator(chars[end]));
      tokens_.emplace_back(wholeName ? Kind::AnyRun : Kind::RunInName);
      i = end - 1;
    } else if (c == U'?') {
      tokens_.emplace_back(Kind::AnyCharacter);
    } else if (c == U'[') {
      Token token(Kind::Class);
      std::size_t at = i + 1;
      if (at < n && (chars[at] == U'!' || chars[at] == U'^')) {
        token.negated = true;
        ++at;
      }
      // The `first` flag lets a leading "]" be a member, so "[]a]" holds "]" and "a".
      for (bool first = true; at < n && (first || chars[at] != U']'); first = false) {
        // A "-" right before the closing "]" is no range: "[a-]" holds "a" and "-".
        bool range = at + 2 < n && chars[at + 1] == U'-' && chars[at + 2] != U']';
        token.members.push_back({chars[at], range ? chars[at + 2] : chars[at]});
        at += range ? 3 : 1;
      }
      if (at < n) {
        tokens_.push_back(std::move(token));
        i = at;  // the closing "]"
      } else {
        // `i` stays on the "[", so what follows is parsed as usual: in "[*" the star is still a
        // run.
        tokens_.emplace_back(Kind::Character, U'[');
      }
    } else {
      tokens_.emplace_back(Kind::Character, c);
    }
  }
}

bool Glob::accepts(const Token& token, char32_t c) {
  switch (token.kind) {
    case Kind::Character:
      return c == token.character || (c < 0x80 && token.character < 0x80 && upperAscii(c) == upperAscii(token.character));
    case Kind::Separator:
      return isSeparator(c);
    case Kind::AnyCharacter:
      return !isSeparator(c);
    case Kind::Class: {
      // Tested before negation, or "[!a]" would accept a separator and let a pattern reach into
      // another folder.
      if (isSeparator(c)) return false;
      auto contains = [&](char32_t x) {
        return std::any_of(token.members.begin(), token.members.end(),
                           [x](const Range& r) { return r.first <= x && x <= r.last; });
      };
      // Both cases are tried, so "[a-z]" accepts "Q" and "[!a]" refuses "A" as well as "a".
      bool member = contains(c) || contains(upperAscii(c)) || contains(lowerAscii(c));
      return member != token.negated;
    }
    default:
      return false;
  }
}

// Row by row over the tokens: reached[j] tells whether the tokens so far can
// match the first j characters. Time is tokens times characters, whatever the
// stars, so no path makes matching slow.
bool Glob::matches(std::string_view path) const {
  std::vector<char32_t> chars = codePoints(path);
  const std::size_t n = chars.size();
  std::vector<char> reached(n + 1, 0), next(n + 1, 0);
  reached[0] = 1;
  for (const Token& token : tokens_) {
    if (token.kind == Kind::RunInName || token.kind == Kind::AnyRun) {
      next[0] = reached[0];
      for (std::size_t j = 1; j <= n; ++j) {
        // next[j - 1] belongs to the row being filled, so a run grows character by character. For
        // "a*" on "a\b", next[1] is set, the separator stops next[2], and next[3] stays unset.
        bool extends = next[j - 1] && (token.kind == Kind::AnyRun || !isSeparator(chars[j - 1]));
        next[j] = reached[j] || extends;
      }
    } else {
      next[0] = 0;
      for (std::size_t j = 1; j <= n; ++j) next[j] = reached[j - 1] && accepts(token, chars[j - 1]);
    }
    // The old row becomes scratch space; both branches overwrite every entry of it for the next
    // token.
    reached.swap(next);
    if (std::none_of(reached.begin(), reached.end(), [](char r) { return r; })) return false;
  }
  return reached[n];
}

// A "]" needs no escape, being ordinary outside a class: "a[1]" becomes "a[[]1]". Going byte by
// byte is sound because bytes of multi-byte UTF-8 characters are never ASCII.
std::string escapeGlob(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tarnwick::services::fs
