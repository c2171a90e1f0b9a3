#pragma once
// Pointer events and their delivery. (Being written: this is the contract the app loop calls.)
namespace Engine {
class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  /// Delivers the pointer events queued since the last frame.
  void Process();
};
}  // namespace Engine
