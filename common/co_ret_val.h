#pragma once
// Result holder through which a stepped routine hands a result to the routine waiting on it.
#include <exception>
#include <utility>

namespace Quillon {

template <class T = void>
class CoRetVal;

/// The plain holder: done or failed.
template <>
class CoRetVal<void> {
 public:
  bool isDone = false;
  std::exception_ptr exception;
  void Fail(std::exception_ptr e) {
    exception = std::move(e);
    isDone = true;
  }
};

/// A holder that also carries a value.
template <class T>
class CoRetVal : public CoRetVal<void> {
 public:
  T value{};
  void Succeed(T v) {
    value = std::move(v);
    isDone = true;
  }
};

}  // namespace Quillon
