#pragma once
// The one reader of fields out of JSON objects (strict or lenient, with ranges): see
// engine/core/json_fields.h, where it lives so that the engine and the SDK stand-ins share it.
// The game's loaders reach it by its name here.
#include "engine/core.h"

namespace Bayline::Data {
namespace JsonFields = Engine::JsonFields;
}  // namespace Bayline::Data
