#pragma once
// The result of a backend operation: a value or the error that refused it.

#include <utility>
#include <variant>

#include "platform/backend.h"

namespace zelmora::services {

using platform::BackendError;
using platform::BackendErrorCode;

template <class T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(BackendError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  // Only when ok().
  const T& value() const { return std::get<0>(state_); }
  // Only when !ok().
  const BackendError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, BackendError> state_;
};

}  // namespace zelmora::services
