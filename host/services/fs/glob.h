// The path patterns of the scope. A pattern matches a whole path:
//   "/" and "\" are the same character, on both sides;
//   ASCII letters match without regard to case, all else must be equal;
//   "*" matches any run of characters within one name, never a separator;
//   "?" matches one character that is not a separator;
//   "**" forming a whole name matches any run of characters, separators
//     included ("C:\Users\**" needs the separator after Users);
//   "[...]" matches one character of the class ("[!...]" or "[^...]": one not
//     in it; "a-z" a range; a "]" first is a member); a class never matches a
//     separator, and a "[" without its "]" is an ordinary character;
//   a name beginning with "." needs no literal dot.
// Characters are Unicode code points; bytes that are not UTF-8 match only
// themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::services::fs {

class Glob {
 public:
  explicit Glob(std::string_view pattern);

  bool matches(std::string_view path) const;
  const std::string& pattern() const { return pattern_; }

 private:
  enum class Kind { Character, Separator, AnyCharacter, Class, RunInName, AnyRun };
  struct Range {
    char32_t first, last;
  };
  struct Token {
    explicit Token(Kind k, char32_t c = 0) : kind(k), character(c) {}
    Kind kind;
    char32_t character;          // Character
    bool negated = false;        // Class
    std::vector<Range> members;  // Class
  };

  static bool accepts(const Token& token, char32_t c);

  std::string pattern_;
  std::vector<Token> tokens_;
};

// The pattern that matches exactly this path, its "*", "?" and "[" taken
// literally.
std::string escapeGlob(std::string_view path);

}  // namespace tarnwick::services::fs
