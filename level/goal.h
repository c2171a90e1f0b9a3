#pragma once
// A parking spot of one colour.
//
// The level relies on: color(), collider() (the level switches its contacts with every car
// off), transform().position() (the spot's centre: lines snap onto it, the clear test measures
// from it), Init(), Format() (at every run start and restore), OnArrived(car) and
// SetAutoColor(sprite) (an automatic car's spot). Everything else here is the spot's own look.
#include <functional>
#include <vector>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "looks/game_color.h"

namespace Bayline {

class Car;

class Goal : public Engine::Component {
 public:
  // Set in the template.
  Engine::SpriteRenderer* _mark = nullptr;
  std::vector<Engine::SpritePtr> _defaultMarks;  // indexed by GameColor
  GameColor _color = GameColor::Red;
  Engine::Collider* _collider = nullptr;
  Engine::Object* _arrivedRoot = nullptr;
  std::vector<const Engine::Object*> _arrivedEffectPrefabs;  // indexed by GameColor
  Engine::RendererComponent* _fill = nullptr;
  Engine::MaterialPtr _fillMaterial;

  void Init();
  void Format();
  void Play() { Format(); }
  void Restore() { Format(); }
  void SetColorByUser();
  /// Mark sprite from a parking skin: its sprite for this spot's colour when it has exactly
  /// four and none is missing, else the built-in mark. The point reward previews skins with it.
  /// Takes the skin's sprites (Data::Reward::ParkingSkin::sprites()); none: built-in marks.
  void SetColor(const std::vector<Engine::SpritePtr>* parkingSkinSprites);
  void SetFillColor(float r, float g, float b, float a);
  void SetAutoColor(const Engine::SpritePtr& sprite);
  /// Puts on the player's parking skin now (the player has just chosen another); a spot an
  /// automatic car drives to keeps its automatic look.
  void UpdateParkingSkin();
  void OnArrived(Car& car);

  GameColor color() const { return _color; }
  Engine::Collider* collider() const { return _collider; }
  /// The player's chosen parking skin, set by whoever holds the record and the catalogue;
  /// unset or returning null, spots wear their built-in marks.
  static inline Engine::RunHook<const std::vector<Engine::SpritePtr>*()> userParkingSkin;

  /// An automatic car's spot (SetAutoColor), until SetColorByUser.
  bool _autoColored = false;

  /// Cars parked here since the last Format (for tests and tools).
  int arrivedCount() const { return arrivedCount_; }
  /// The spot's own copy of the fill material, made by the first SetFillColor.
  const Engine::MaterialPtr& fillMaterialCopied() const { return _fillMaterialCopied; }

 private:
  Engine::Ref<Engine::Object> _arrivedEffect;
  Engine::MaterialPtr _fillMaterialCopied;
  int arrivedCount_ = 0;
};

}  // namespace Bayline
