#pragma once
// `bayline levels validate` and `bayline levels play`: authoring tools for level templates.
#include <string>
#include <vector>

#include "app/run.h"

namespace Bayline::App {

struct LevelsOptions {
  std::vector<std::string> files;  // template files on disk
  std::string bundle;              // or every template of a bundle
};

/// Checks each template (well-formed, a car for every goal colour, every car on drawable
/// ground) and clears it headless by drawing its hint lines. 0 when all pass; otherwise 1 and
/// a line naming each failing template.
int ValidateLevels(const LevelsOptions& levels, const Options& options);
/// Plays one template (again and again) or a bundle from its start, in a window or headless
/// (--script drives it and --events logs it, as in the game).
int PlayLevels(const LevelsOptions& levels, const Options& options);

}  // namespace Bayline::App
