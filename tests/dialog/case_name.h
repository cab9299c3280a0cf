// Test names from the plain-words names of table cases: GoogleTest accepts
// only letters, digits and underscores.
#pragma once

#include <cctype>
#include <string>

namespace tarnwick::testing_support {

inline std::string caseName(const char* words) {
  std::string name;
  for (const char* c = words; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

}  // namespace tarnwick::testing_support
