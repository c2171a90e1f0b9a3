#pragma once
// Display ads inside the level: for a level that asks for them, a grid search over the visible
// ground finds a free spot and a billboard (the ad holder, whose collection mounts a loaded
// surface from the pool) is placed there. The play screen sets it up after creating such a
// level and clears it before destroying the level.
//
// The search: the ground seen between the screen's borders is cut into `horizontalCount`
// columns and as many square-ish rows as fit. Every inner cell is tested for free space and
// scored: in the top and bottom bands the horizontal centre wins (and higher rows in the top
// band), in the middle band the left and right sides. Each free cell then adds eight walks to
// its neighbours: a decaying share for every free cell in a line and a bonus for an open run to
// the grid's edge. The highest score wins; on a tie the upper row, then the left column.
#include <functional>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/routine.h"
#include "level/layers.h"

namespace Engine {
class Camera;
}
namespace Bayline {
class Level;
}
namespace Quillon::HyperCasual {
class SystemService;
}

namespace Quillon {

class ImmersiveAdCollection;
class ImmersiveAdPool;
class ImmersiveAdPlacementTargetArea;

/// The scoring of the grid search, apart from the scene: cell (i, j) is column i from the left
/// and row j from the bottom of the visible ground.
class ImmersiveAdGrid {
 public:
  ImmersiveAdGrid(int columns, int rows) : H(columns), V(rows), score(size_t(columns) * size_t(rows), 0) {}
  const int H, V;
  std::vector<int> score;
  int& at(int i, int j) { return score[size_t(j) * size_t(H) + size_t(i)]; }
  int at(int i, int j) const { return score[size_t(j) * size_t(H) + size_t(i)]; }

  /// First pass: scores every inner cell from whether it is free (-1 when not).
  void ScoreCells(const std::function<bool(int i, int j)>& isFree);
  /// One neighbour walk from (i, j) in steps of (dx, dy) starting with `base`.
  int Walk(int i, int j, int dx, int dy, int base) const;
  struct Best {
    int i = -1, j = -1;
    int score = 0;
  };
  /// Second pass: adds the eight walks to every free cell, top row first, and keeps the best.
  Best FindBest();
};

class IngameImmersiveAdManager : public Engine::Component {
 public:
  // Template fields.
  /// The billboard placed into the level.
  Engine::Ref<Engine::Object> _adHolderPrefab;
  /// Radius of the free-space test (world units).
  float testRadius = 2.0f;
  int horizontalCount = 10;
  float minAspectRatio = 1.7f;
  // Percent of the screen left out at each side.
  float leftBorder = 4;
  float rightBorder = 4;
  float topBorder = 10;
  float bottomBorder = 10;
  /// Colliders on this layer do not take a spot (the ground the billboard stands on).
  int freeLayer = Bayline::Layers::Ground;

  /// The hub whose ScreenWidth and ScreenHeight decide whether the screen is tall enough.
  HyperCasual::SystemService* systemService = nullptr;

  /// From the play screen, after it has created a level that asks for display ads.
  void Setup(Engine::Camera* gameCamera, Bayline::Level* level);
  /// From the play screen, before it destroys the level.
  void ClearAdObjects();

  Engine::Object* adObject() const { return _adObject.get(); }
  /// The spot of the last placement, relative to its level.
  const Engine::Vec3& lastPlacement() const { return lastPlacement_; }

  /// The free-space test at `p` (relative to the level at `levelPosition`): whether it is free
  /// and where the billboard would stand.
  bool TestFreeSpace(const Engine::Vec3& p, const Engine::Vec3& levelPosition, Engine::Vec3& placement) const;

  void OnDestroy() override;

 private:
  Engine::Routine CoPlace(Engine::Ref<Engine::Camera> camera, Engine::Ref<Engine::Component> level);
  void Place(Engine::Camera& camera, Bayline::Level& level);
  Engine::Ref<Engine::Object> _adObject;
  Engine::Vec3 lastPlacement_{0};
  Engine::RoutineHandle routine_;
};

/// The display-ad objects of the play screen under `parent`: the pool with its billboard
/// surface kind, the billboard template and the manager that places it.
IngameImmersiveAdManager& BuildIngameImmersiveAds(Engine::Transform* parent);

}  // namespace Quillon
