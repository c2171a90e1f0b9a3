#include "engine/input/event_system.h"
namespace Engine {
EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;
void EventSystem::Process() {}
}  // namespace Engine
