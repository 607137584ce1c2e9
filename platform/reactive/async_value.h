// The value of an asynchronous provider: loading, data or error, keeping the previous data
// through loading and error so screens can keep showing it.
#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>

#include "platform/core/describe_error.h"

namespace sorvella::platform {

template <typename T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    AsyncValue v;
    v.value_ = std::move(value);
    v.loading_ = false;
    return v;
  }
  static AsyncValue error(std::exception_ptr error) {
    AsyncValue v;
    v.error_ = std::move(error);
    v.loading_ = false;
    return v;
  }

  bool isLoading() const { return loading_; }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return error_ != nullptr; }
  // Data that is current: not loading and no error.
  bool hasData() const { return !loading_ && !error_ && value_.has_value(); }
  const std::optional<T>& value() const { return value_; }
  // The value; throws the error when there is one and no value, or std::logic_error when loading.
  const T& requireValue() const {
    if (value_) return *value_;
    if (error_) std::rethrow_exception(error_);
    throw std::logic_error("AsyncValue is loading");
  }
  std::exception_ptr errorValue() const { return error_; }
  QString errorText() const { return describeError(error_); }

  // This value marked as loading again, keeping its data and error.
  AsyncValue asLoading() const {
    AsyncValue v = *this;
    v.loading_ = true;
    return v;
  }
  // `next` with the data of this value kept where `next` has none (loading or error).
  AsyncValue withPreviousOf(const AsyncValue& previous) const {
    AsyncValue v = *this;
    if (!v.value_ && previous.value_) v.value_ = previous.value_;
    return v;
  }

  bool operator==(const AsyncValue& o) const {
    if (loading_ != o.loading_ || (error_ != nullptr) != (o.error_ != nullptr)) return false;
    if (error_ && error_ != o.error_) return false;
    if constexpr (requires(const T& a, const T& b) { a == b; }) {
      return value_ == o.value_;
    } else {
      return false;
    }
  }

 private:
  AsyncValue() = default;
  std::optional<T> value_;
  std::exception_ptr error_;
  bool loading_ = true;
};

}  // namespace sorvella::platform
