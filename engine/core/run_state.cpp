#include "engine/core/run_state.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Engine {
namespace {
// Function-local: the first RunState constructs the list before it finishes its own
// construction, so the list outlives every RunState at exit.
struct Registry {
  std::mutex mutex;
  std::vector<RunState*> states;
};
Registry& TheRegistry() {
  static Registry r;
  return r;
}
}  // namespace

RunState::RunState() {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.states.push_back(this);
}

RunState::~RunState() {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.states.erase(std::remove(r.states.begin(), r.states.end(), this), r.states.end());
}

void ResetRunState() {
  auto& r = TheRegistry();
  std::vector<RunState*> states;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    states = r.states;
  }
  // Latest first, as statics are destroyed: a cache filled from another is emptied before it.
  for (auto it = states.rbegin(); it != states.rend(); ++it) (*it)->Reset();
}

}  // namespace Engine
