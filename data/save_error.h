#pragma once
// The error object the save library hands back instead of throwing.
#include <optional>
#include <string>

namespace Quillon {

/// What went wrong in a file operation: a short type name ("FileNotFoundError", "IOError",
/// "Exception") and a message for the log.
struct Error {
  std::string typeName;
  std::string message;
};

/// None when the operation succeeded.
using MaybeError = std::optional<Error>;

}  // namespace Quillon
