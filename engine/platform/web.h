#pragma once
// The page around the browser build (web/shell.html). Every call is a no-op on the desktop.
namespace Engine::Web {

/// The run is over: the page hears its exit status (Module.onBaylineExit(status)) after the
/// data folder has reached the browser's storage.
void Exit(int status);
/// One frame's work took `ms` milliseconds; the page keeps the count, the sum and the time
/// from one frame to the next (Module.baylineStats), for the frame time a test reports.
void FrameTook(double ms);
/// Copies the data folder to the browser's persistent storage (IndexedDB). Called after each
/// atomic write; writes that come while a copy runs are taken by one more copy after it.
void PersistData();

}  // namespace Engine::Web
