/*
 * Finds a free spot on the ground the camera sees, puts a billboard there and reports the ad once
 * it is mounted. BuildIngameImmersiveAds makes the templates, the pool and the manager. Setup
 * waits for the display-ad SDK if it has to, then starts CoPlace, which calls Place after the end
 * of the frame. Place lays a grid over the visible ground, scores it with one physics test per
 * inner cell, lets FindBest choose and creates the holder under the level. The holder's collection
 * then fetches a surface from the pool.
 */
#include "services/ingame_immersive_ad_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/game_events.h"
#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/level.h"
#include "services/immersive_ads.h"
#include "services/system_service.h"

namespace Quillon {

// ---- the grid ---------------------------------------------------------------------------------

void ImmersiveAdGrid::ScoreCells(const std::function<bool(int i, int j)>& isFree) {
  // A free cell gets at least 1 and a taken one -1, the difference that Walk and FindBest test
  // for; edge cells are not scored. With H = 10 and V = 20 the centre column gets 9 * (17 + 8) +
  // 80 + 10 = 315 in row 18, and 81 + 80 + 10 = 171 in each row of the bottom band. In the middle
  // band cell (1, 10) gets 64 + 90 + 1 = 155, the centre (5, 10) only 91.
  const int hh = H / 2, vh = V / 2, vt = V / 3;
  for (int i = 1; i <= H - 2; ++i)
    for (int j = 1; j <= V - 2; ++j) {
      if (!isFree(i, j)) {
        at(i, j) = -1;
      } else if (std::abs(j - vh) > vt) {
        // Top or bottom band: the horizontal centre, and in the top band the higher rows.
        at(i, j) = 9 * (j - 1 + std::abs(j - vh)) + 16 * (hh - std::abs(i - hh)) + 10;
      } else {
        // Middle band: the left and right sides.
        at(i, j) = 16 * std::abs(i - hh) + 9 * (vh - std::abs(j - vh)) + 1;
      }
    }
}

// Sums a halving weight over the free cells in one direction. Base 10 gives 10 + 5 + 2 + 1 = 18
// over four free cells, then the weight is 0 and the walk ends. Reaching the top edge after two
// cells gives 15 + 2 * V; a taken cell ends the walk with the sum so far.
int ImmersiveAdGrid::Walk(int i, int j, int dx, int dy, int base) const {
  int sum = 0;
  if (j == 0) return V;
  for (;;) {
    // The edges earn their bonus before the free test.
    if (j == V - 1) return sum + 2 * V;
    if (i == 0 || i == H - 1) return sum + H;
    if (i < 0 || j < 0 || i >= H || j >= V || base < 1 || at(i, j) < 1) return sum;
    sum += base;
    base /= 2;
    i += dx;
    j += dy;
    if (j == 0) return sum + V;
  }
}

ImmersiveAdGrid::Best ImmersiveAdGrid::FindBest() {
  Best best;
  const int hh = H / 2, vh = V / 2;
  for (int r = V - 2; r >= 1; --r)
    for (int c = 1; c <= H - 2; ++c) {
      if (at(c, r) < 1) continue;
      const int a = std::abs(c - hh), b = std::abs(r - vh);
      // Cells far from the centre column weigh the sideways walks more, cells far from the middle
      // row the vertical ones, and diagonals get a quarter of both together. With H = 10 and V =
      // 20, cell (5, 18) has a = 0 and b = 8, so sH = 0, sV = 8 * 10 = 80 and sD = 20.
      const int sH = a * (V - b), sV = b * (H - a), sD = (sH + sV) / 4;
      int s = at(c, r);
      s += Walk(c + 1, r, +1, 0, sH);
      s += Walk(c + 1, r + 1, +1, +1, sD);
      s += Walk(c, r + 1, 0, +1, sV);
      s += Walk(c - 1, r + 1, -1, +1, sD);
      s += Walk(c - 1, r, -1, 0, sH);
      s += Walk(c - 1, r - 1, -1, -1, sD);
      s += Walk(c, r - 1, 0, -1, sV);
      s += Walk(c + 1, r - 1, +1, -1, sD);
      // Writing back in place does not disturb later walks: they only ask whether a cell is below
      // 1, and a free cell's score never shrinks here.
      at(c, r) = s;
      // Strictly greater, so among equal cells the first one scanned wins: the higher row, then
      // the smaller column.
      if (s > best.score) best = {c, r, s};
    }
  return best;
}

// ---- the manager ------------------------------------------------------------------------------

namespace {

/// Where a ray meets the ground plane y = 0; false when it runs parallel or away from it.
bool OnGround(const Engine::Ray& ray, Engine::Vec3& out) {
  // Both tests are negated so that a NaN direction is refused as well. From height 10 with a slope
  // of -0.5, t is 20; a negative t means the ground lies behind the ray.
  if (!(ray.direction.y < -1e-6f) && !(ray.direction.y > 1e-6f)) return false;
  const float t = -ray.origin.y / ray.direction.y;
  if (t < 0) return false;
  out = ray.GetPoint(t);
  return true;
}

std::string PositionText(const Engine::Vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.3g,%.3g,%.3g", double(p.x), double(p.y) == 0 ? 0.0 : double(p.y), double(p.z));
  return buf;
}

constexpr int kMaxRows = 400;  // a camera near the horizon would ask for absurd grids

}  // namespace

void IngameImmersiveAdManager::Setup(Engine::Camera* gameCamera, Bayline::Level* level) {
  if (!gameCamera || !level) return;
  const float width = float(systemService ? systemService->ScreenWidth() : int(Engine::Camera::screenSize.x));
  const float height = float(systemService ? systemService->ScreenHeight() : int(Engine::Camera::screenSize.y));
  // The width is tested first, which keeps the division from running on zero.
  if (!(width > 0) || height / width < minAspectRatio) return;  // no ad on wide screens
  if (ImmersiveAdHelper::IsInitialized()) {
    routine_ = StartRoutine(CoPlace(gameCamera, level));
    return;
  }
  Engine::Ref<IngameImmersiveAdManager> self(this);
  Engine::Ref<Engine::Camera> camera(gameCamera);
  Engine::Ref<Bayline::Level> lv(level);
  // Setup runs again from the top once the SDK is up, screen test included, if manager, camera and
  // level still exist.
  ImmersiveAdHelper::AddInitializedListenerOnce([self, camera, lv] {
    if (auto* m = self.get())
      if (camera.get() && lv.get()) m->Setup(camera.get(), lv.get());
  });
}

Engine::Routine IngameImmersiveAdManager::CoPlace(Engine::Ref<Engine::Camera> camera, Engine::Ref<Engine::Component> level) {
  co_await Engine::EndOfFrame();
  auto* lv = dynamic_cast<Bayline::Level*>(level.get());
  if (!camera.get() || !lv || lv->gameObject().isDestroyed() || !lv->gameObject().activeInHierarchy()) co_return;
  if (Engine::App* app = Engine::App::current()) app->physics().Sync();
  Place(*camera.get(), *lv);
}

// Sets placement to p, relative to the level, when the spot is free. No hit at all means free;
// otherwise a hit on a layer other than freeLayer refuses the spot at once. If there are only null
// hits, placement keeps -1000 and the last test fails.
bool IngameImmersiveAdManager::TestFreeSpace(const Engine::Vec3& p, const Engine::Vec3& levelPosition,
                                            Engine::Vec3& placement) const {
  placement = {-1000, -1000, -1000};
  Engine::App* app = Engine::App::current();
  if (!app) return false;
  const Engine::Vec3 centre = p + levelPosition;
  // A sweep of length 0: only what overlaps the sphere where it stands, at most five hits.
  auto hits = app->physics().OverlapSphere(centre, testRadius, Engine::PhysicsWorld::kAllLayers, 5, true);
  if (hits.empty()) {
    placement = p;
    return true;
  }
  for (Engine::Collider* hit : hits) {
    if (!hit) continue;
    if (hit->gameObject().layer() != freeLayer) return false;
    // The ground where the sphere stands: the spot is taken unless it lies below the current one.
    if (!(centre.y < placement.y)) placement = p;
  }
  return placement.y >= 0;
}

void IngameImmersiveAdManager::Place(Engine::Camera& camera, Bayline::Level& level) {
  const Engine::Vec2 screen = camera.pixelSize();
  Engine::Vec3 a, b;
  if (!OnGround(camera.ScreenPointToRay({leftBorder / 100 * screen.x, bottomBorder / 100 * screen.y}), a) ||
      !OnGround(camera.ScreenPointToRay({(100 - rightBorder) / 100 * screen.x, (100 - topBorder) / 100 * screen.y}), b)) {
    Engine::Log::Warning("IngameImmersiveAdManager: the camera does not see the ground; no display ad");
    return;
  }
  const int H = horizontalCount;
  const float cellW = H > 0 ? (b.x - a.x) / float(H) : 0;
  if (H < 3 || !(cellW > 0) || !(b.z > a.z)) {
    Engine::Log::Warning("IngameImmersiveAdManager: no room on the visible ground; no display ad");
    return;
  }
  // Makes the cells about square: 10 units across ten columns and 19.5 units of depth give cellW
  // 1, V 20 and cellD 0.975.
  const int V = std::clamp(int(std::ceil((b.z - a.z) / cellW)), 1, kMaxRows);
  const float cellD = (b.z - a.z) / float(V);

  ImmersiveAdGrid grid(H, V);
  std::vector<Engine::Vec3> positions(size_t(H) * size_t(V), Engine::Vec3(-1000));
  const Engine::Vec3 levelPosition = level.transform().position();
  grid.ScoreCells([&](int i, int j) {
    // TestFreeSpace and the holder's position both add levelPosition to this point, so the
    // billboard stands where the sphere was tested.
    const Engine::Vec3 p{a.x + cellW * float(i), 0, a.z + cellD * float(j)};
    return TestFreeSpace(p, levelPosition, positions[size_t(j) * size_t(H) + size_t(i)]);
  });
  const ImmersiveAdGrid::Best best = grid.FindBest();
  if (best.score < 1) {
    Engine::Log::Info("IngameImmersiveAdManager: no free spot in " + level.gameObject().name());
    return;
  }
  Engine::Object* prefab = _adHolderPrefab.get();
  if (!prefab) return;
  const Engine::Vec3 spot = positions[size_t(best.j) * size_t(H) + size_t(best.i)];
  Engine::Object* holder = Engine::Instantiate(*prefab, &level.transform());
  if (!holder) return;
  holder->SetActive(true);
  holder->transform().SetPositionAndRotation(levelPosition + spot, Engine::Math::Identity);
  _adObject = holder;
  lastPlacement_ = spot;

  // The event log hears of the ad once a surface is mounted on the billboard.
  if (auto* collection = holder->GetComponent<ImmersiveAdCollection>()) {
    Engine::Ref<ImmersiveAdCollection> c(collection);
    const std::string levelName = level.gameObject().name();
    // The surface name is read when the event fires, since the anchors are empty until then. Level
    // name and spot are copied in, so the closure does not need the level.
    collection->_onAdShownEvent.Add([c, levelName, spot] {
      auto* col = c.get();
      if (!col) return;
      std::string surface;
      for (auto& area : col->_adAreas)
        if (auto* anchor = area.get())
          if (auto* s = anchor->GetComponentInChildren<ImmersiveAdPlacementTargetArea>()) surface = s->gameObject().name();
      Bayline::GameEvents::Emit("display_ad", {{"level", levelName}, {"surface", surface}, {"position", PositionText(spot)}});
    });
  }
}

void IngameImmersiveAdManager::ClearAdObjects() {
  // Stopped first, so that a placement still waiting for the end of the frame cannot put up a new
  // billboard after this one is gone.
  if (routine_.IsRunning()) StopRoutine(routine_);
  if (Engine::Object* o = _adObject.get()) Engine::DestroyImmediate(o);
  _adObject.Reset();
}

void IngameImmersiveAdManager::OnDestroy() { _adObject.Reset(); }

// ---- the play screen's objects ----------------------------------------------------------------

namespace {

// 4 by 2 is the same 2 to 1 ratio as the _adWidth and _adHeight set below; change them together.
constexpr float kFaceWidth = 4.0f, kFaceHeight = 2.0f;
constexpr float kFaceTilt = 50;       // degrees leaned back, towards a camera looking down the lot
constexpr float kFaceCentreY = 1.3f;
// The board stands a little towards the camera from its spot, so on screen it covers the spot
// instead of rising above it.
constexpr float kBoardOffsetZ = -1.0f;

Engine::Object* Part(const char* name, Engine::Transform* parent, const Engine::Vec3& size, const Engine::Vec3& position,
                     const Engine::Color& color) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box(size);
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  r.SetSharedMaterial(Engine::Material::Create(Engine::Shader::Lit, name, color));
  o->transform().SetLocalPosition(position);
  return o;
}

Engine::Object* BuildSurface(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("ImmersiveSurface", parent);
  o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Quad({kFaceWidth, kFaceHeight});
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  r.SetSharedMaterial(Engine::Material::Create(Engine::Shader::Unlit, "ImmersiveSurface", {0.1f, 0.1f, 0.12f, 1}));
  r.castShadows = false;
  auto& area = o->AddComponent<ImmersiveAdPlacementTargetArea>();
  area._adWidth = 2;
  area._adHeight = 1;
  return o;
}

Engine::Object* BuildHolder(Engine::Transform* parent, Engine::Ref<ImmersiveAdPlacementTargetArea> kind) {
  Engine::Object* root = Engine::Object::Create("ImmersiveAdHolder", parent);
  // The billboard shows only once an ad is on it.
  Engine::Object* board = Engine::Object::Create("Billboard", &root->transform());
  board->SetActive(false);
  Engine::Transform* t = &board->transform();
  t->SetLocalPosition({0, 0, kBoardOffsetZ});
  const Engine::Color steel{0.55f, 0.58f, 0.62f, 1}, frame{0.16f, 0.17f, 0.2f, 1};
  const float tilt = kFaceTilt * Engine::Math::Deg2Rad;
  const float halfDepth = kFaceHeight / 2 * std::sin(tilt);  // how far the leaning face reaches back
  // Two legs under the face's lower edge, where the camera sees them, and a shadow on the ground.
  const float legZ = -halfDepth * 0.8f;
  // Lets the legs end just at the leaning face. At 50 degrees halfDepth is 0.77, the face above
  // legZ = -0.61 is 1.3 - 0.8 * 0.64 = 0.79 high, and legH is 1.3 - 0.64 + 0.15 = 0.81.
  const float legH = kFaceCentreY - kFaceHeight / 2 * std::cos(tilt) + 0.15f;
  for (float x : {-kFaceWidth * 0.36f, kFaceWidth * 0.36f}) {
    Part("Leg", t, {0.14f, legH, 0.14f}, {x, legH / 2, legZ}, steel);
    Part("Foot", t, {0.4f, 0.08f, 0.4f}, {x, 0.04f, legZ}, frame);
  }
  Engine::Object* shadow = Engine::Object::Create("Shadow", t);
  shadow->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Plane({kFaceWidth + 0.3f, halfDepth * 2 + 0.4f});
  auto& sr = shadow->AddComponent<Engine::MeshRenderer>();
  auto shade = Engine::Material::Create(Engine::Shader::Unlit, "BillboardShadow", {0, 0, 0, 0.28f});
  shade->blend = Engine::BlendMode::Alpha;
  sr.SetSharedMaterial(shade);
  sr.castShadows = false;
  shadow->transform().SetLocalPosition({0, 0.02f, 0.1f});
  Engine::Object* pivot = Engine::Object::Create("Face", t);
  pivot->transform().SetLocalPosition({0, kFaceCentreY, 0});
  pivot->transform().SetLocalRotation(Engine::Math::Euler(kFaceTilt, 0, 0));
  Part("Frame", &pivot->transform(), {kFaceWidth + 0.16f, kFaceHeight + 0.16f, 0.08f}, {0, 0, 0.05f}, frame);
  Engine::Object* anchor = Engine::Object::Create("AdArea", &pivot->transform());
  // The frame's front lies at 0.05 - 0.04 = 0.01, so the ad sits 0.025 in front of it, on the
  // camera's side.
  anchor->transform().SetLocalPosition({0, 0, -0.015f});
  // The collection sits on the root and not on the board, because the board is inactive until the
  // collection switches it on.
  auto& collection = root->AddComponent<ImmersiveAdCollection>();
  // The pool keys its queues by the template's address, so this must be the very kind that stands
  // in the pool's _templates; with another one the lookup finds no queue.
  collection._placementTemplate = kind;
  collection._displayObject = board;
  collection._adAreas = {anchor};
  return root;
}

}  // namespace

IngameImmersiveAdManager& BuildIngameImmersiveAds(Engine::Transform* parent) {
  Engine::Object* root = Engine::Object::Create("ImmersiveAds", parent);
  Engine::Object* templates = Engine::Object::Create("Templates", &root->transform());
  // The templates' parent stays inactive; copies are made under the pool or the level instead, and
  // are switched on there.
  templates->SetActive(false);

  Engine::Object* surface = Engine::Object::Create("ImmersiveSurface", &templates->transform());
  surface->SetFactory(&BuildSurface);
  auto& kind = surface->AddComponent<ImmersiveAdPlacementTargetArea>();
  kind._adWidth = 2;
  kind._adHeight = 1;
  Engine::Ref<ImmersiveAdPlacementTargetArea> kindRef(&kind);

  Engine::Object* holder = Engine::Object::Create("ImmersiveAdHolder", &templates->transform());
  holder->SetFactory([kindRef](Engine::Transform* p) { return BuildHolder(p, kindRef); });

  Engine::Object* poolObj = Engine::Object::Create("ImmersiveAdPool", &root->transform());
  auto& pool = poolObj->AddComponent<ImmersiveAdPool>();
  pool._templates = {kindRef};

  auto& manager = root->AddComponent<IngameImmersiveAdManager>();
  manager._adHolderPrefab = holder;
  return manager;
}

}  // namespace Quillon
