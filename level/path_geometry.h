#pragma once
// The geometry of drawing a route with a finger: raw points a quarter unit apart, kept on
// drawable ground, straight stretches reduced to their ends, and the end snapped onto the
// car's goal. Pure functions: the level supplies the ground test (a short ray cast down
// through the point against the drawable layers) and owns the point lists.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core.h"

namespace Bayline {

namespace PathDrawing {
constexpr float kStepLength = 0.25f;           // distance between raw points
// No point while the finger is closer. A hair over a step: a finger one step away gets no
// point yet whatever float noise the camera's ray adds, so a line is drawn the same every time.
constexpr float kMinFingerDistance = kStepLength + 1e-4f;
constexpr int kMaxPointsPerEvent = 100;
constexpr float kSideStepAngle = 0.31415927f;  // 18 degrees; tried at 1 to 4 times this
constexpr int kSideStepTries = 4;
constexpr float kShortestSideStep = 0.0625f;
constexpr float kStraightnessTolerance = 0.01f;
constexpr float kGoalSnapX = 1.5f;             // |dx| below this ...
constexpr float kGoalSnapZ = 2.0f;             // ... and |dz| below this snap onto the goal
constexpr float kGroundProbeHeight = 1.0f;     // the ground ray starts this far above the point
constexpr float kGroundProbeLength = 1.99f;    // and reaches this far down
constexpr float kUprightLimit = 0.83f;         // car up . world up at or above this: upright
constexpr float kDisplayHeight = 0.5f;         // height of the smoothed points the ribbon shows
constexpr float kGoalReachDistance = 0.5f;     // a shown line this close to its goal ends on it
}  // namespace PathDrawing

/// Whether a point lies over drawable ground.
using GroundTest = std::function<bool(const Engine::Vec3&)>;

/// How far along the straight segment a-b the ground is continuous: 1 when every probe
/// point (every unitDistance) is on the ground, else (i - 1) / n for the first probe i of n
/// that is off it.
float TestContinuity(const Engine::Vec3& a, const Engine::Vec3& b, float unitDistance,
                     const GroundTest& isOnGround);

/// Whether the segment a-b meets (or lies partly inside) the box of half extents `half` centred
/// on the origin: the ground probe of one point against one ground slab, in the slab's frame.
bool SegmentMeetsBox(const Engine::Vec3& a, const Engine::Vec3& b, const Engine::Vec3& half);

/// A candidate point close enough to a goal's centre to snap onto it.
bool IsWithinGoalSnap(const Engine::Vec3& goal, const Engine::Vec3& candidate);

/// Where the ray o + d t crosses the ground plane y = 0; none when it runs parallel to it.
std::optional<Engine::Vec3> GroundIntersection(const Engine::Vec3& origin, const Engine::Vec3& direction);

/// A shown line (its last stored position, at display height) ends on the goal's centre.
bool EndsOnGoal(const Engine::Vec3& lastPosition, const Engine::Vec3& goal);

/// The car stands upright enough to be continued from where it stopped.
bool IsUpright(const Engine::Vec3& carUp);

/// What one drag event did to a line.
struct LineExtension {
  int appended = 0;           // points appended (some may have been dropped again as straight)
  bool arrived = false;       // the line snapped onto the goal and ends there
  Engine::Vec3 effectPosition{0};  // where the drawing effect goes when something was appended
};

/// Extends `points` from its last point (or from `from` when empty) toward the finger at
/// `target`, one step at a time, at most 100 steps: steps that would leave the ground turn
/// up to 72 degrees either way to slide along the edge; a middle point on a straight,
/// continuous stretch is dropped; a step near `goal` ends the line on the goal's centre.
LineExtension ExtendLine(std::vector<Engine::Vec3>& points, const Engine::Vec3& from,
                         const Engine::Vec3& target, const std::optional<Engine::Vec3>& goal,
                         const GroundTest& isOnGround);

}  // namespace Bayline
