// The one error channel of the host: a value or an error text that the page
// receives verbatim.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tarnwick {

struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const { return value(); }
  T& operator*() { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

// For operations that yield nothing on success.
struct Done {};
using Status = Result<Done>;

inline Error fail(std::string text) { return Error{std::move(text)}; }

}  // namespace tarnwick
