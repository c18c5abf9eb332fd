// The outcome of a step that can fail, inside the library: done, or what
// failed and a message for a person (the message the library's caller
// gets, word for word).
//
// Errors: this is the form they take; nothing here fails.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "mirovant/mirovant.h"

namespace mirovant {

class [[nodiscard]] Outcome {
 public:
  Outcome() = default;  // done
  static Outcome Fail(Failure failure, std::string message) {
    Outcome outcome;
    outcome.failure_ = failure;
    outcome.message_ = std::move(message);
    return outcome;
  }

  bool ok() const { return failure_ == Failure::kNone; }
  Failure failure() const { return failure_; }
  const std::string& message() const { return message_; }

  // The same failure, its message after prefix ("path: ").
  Outcome After(std::string_view prefix) && {
    message_.insert(0, prefix);
    return std::move(*this);
  }
  // As the public interface gives it.
  Error ToError() const { return {failure_, 0, message_}; }

 private:
  Failure failure_ = Failure::kNone;
  std::string message_;
};

}  // namespace mirovant
