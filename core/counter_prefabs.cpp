/*
 * Builds the counter widgets in code instead of loading them from a scene. Each builder makes a
 * root object, adds the component to it, creates the child images and texts, and stores their
 * addresses in the component's fields before returning it. Where a builder calls SetAmount(0), it
 * does so last, when those fields are set. RegisterCounterPrefabs puts three of the builders
 * behind resource names; the shooter also needs a target, which a prefab callback cannot pass, so
 * it is built by a direct call.
 */
#include "core/counter_prefabs.h"

#include "engine/core.h"
#include "engine/ui.h"
#include "core/coin_counter.h"
#include "looks/reward_icons.h"

namespace Bayline {

namespace {
using Engine::Color;
using Engine::Object;
using Engine::Vec2;
using Engine::UI::UiRect;
namespace Build = Engine::UI::Build;

// Shared by the plates of both counters; the alpha of 0.62 lets the scene show through.
const Color kPlate{0.04f, 0.07f, 0.16f, 0.62f};

// The counters' figures: one line that may run past its box.
Engine::UI::TextDef Figure(int size, const Color& color) {
  return {.size = size, .color = color, .font = Engine::Font::Load("mplus-1c-heavy"), .wrap = false};
}

}  // namespace

CoinCounter* BuildCoinCounter(Engine::Transform* parent) {
  // Top right, below the status bar.
  Object* root =
      Build::Node(parent, "CoinCounter", {.anchor = {1, 1}, .pivot = {1, 1}, .position = {-40, -56}, .size = {400, 116}});
  auto& counter = root->AddComponent<CoinCounter>();

  // The plate is a raycast target because it doubles as the button that opens the counter.
  auto& plateImage = Build::Image(&root->transform(), "Plate", UiRect::Fill(),
                                  {.color = kPlate, .sprite = Rewards::Icons::RoundedPlate(), .raycastTarget = true});
  auto& open = Build::AddButton(plateImage.gameObject(), plateImage, 0.96f);
  // The listeners hold a Ref and not a bare pointer, so a tap that arrives when the counter is
  // gone finds null and does nothing.
  Engine::Ref<CoinCounter> ref(&counter);
  open.onClick.AddListener([ref] {
    if (auto* c = ref.get()) c->OnPointerOpen();
  });

  // The coin sits over the plate's left end, a little larger than the plate is high.
  auto& icon = Build::Image(&root->transform(), "Icon", {.anchor = {0, 0.5f}, .position = {34, 0}, .size = {136, 136}},
                            {.sprite = Rewards::Icons::Coin()});
  counter._icon = &icon.transform();

  counter._amount = &Build::Text(&root->transform(), "Amount", {.position = {8, 2}, .size = {220, 100}}, Figure(66, {1, 1, 1, 1}));

  // The plus button lies on the plate's right end and has a listener of its own: a tap here calls
  // OnPointerGet, while a tap on the plate calls OnPointerOpen.
  auto& getImage = Build::Image(&root->transform(), "GetButton", {.anchor = {1, 0.5f}, .position = {-50, 0}, .size = {84, 84}},
                                {.sprite = Rewards::Icons::Plus(), .raycastTarget = true});
  auto& getButton = Build::AddButton(getImage.gameObject(), getImage, 0.9f);
  getButton.onClick.AddListener([ref] {
    if (auto* c = ref.get()) c->OnPointerGet();
  });
  counter._getButtonRoot = &getImage.transform();

  // The popup hangs below the plate and tells how many coins this level offers.
  auto& popup = Build::Image(&root->transform(), "Popup", {.anchor = {0.5f, 0}, .pivot = {0.5f, 1}, .position = {0, -18}, .size = {300, 104}},
                             {.color = {1, 0.98f, 0.92f, 0.96f}, .sprite = Rewards::Icons::RoundedPlate()});
  Build::Image(&popup.transform(), "Coin", {.anchor = {0, 0.5f}, .position = {62, 0}, .size = {78, 78}},
               {.sprite = Rewards::Icons::Coin()});
  counter._getAmountText = &Build::Text(&popup.transform(), "GetAmount", {.position = {30, 2}, .size = {200, 90}},
                                        Figure(58, {0.55f, 0.33f, 0.02f, 1}));
  counter._getAmountText->SetText("+0");
  counter._popupRoot = &popup.transform();
  // The popup is hidden by a scale of zero, not by deactivating it: the object stays active and
  // appears as soon as its scale grows.
  counter._popupRoot->SetLocalScale({0, 0, 0});
  // Runs after _amount is bound, so the counter starts from a known zero.
  counter.SetAmount(0);
  return &counter;
}

KeyCounter* BuildKeyCounter(Engine::Transform* parent) {
  // Top left, level with the coin counter.
  Object* root =
      Build::Node(parent, "KeyCounter", {.anchor = {0, 1}, .pivot = {0, 1}, .position = {40, -56}, .size = {330, 116}});
  auto& counter = root->AddComponent<KeyCounter>();
  Build::Image(&root->transform(), "Plate", UiRect::Fill(), {.color = kPlate, .sprite = Rewards::Icons::RoundedPlate()});
  // The slots get a node of their own, and the template is parented to the root beside it, so the
  // template is not one of the children of Slots.
  Object* slots = Build::Node(&root->transform(), "Slots", {.size = {300, 100}});
  // The template stays hidden; SetAmount shows copies of it.
  counter._slot = &Build::Image(&root->transform(), "SlotTemplate", {.size = {100, 100}}, {.sprite = Rewards::Icons::KeyEmpty()});
  counter._slot->gameObject().SetActive(false);
  counter._root = &slots->transform();
  counter._key = Rewards::Icons::Key();
  counter._empty = Rewards::Icons::KeyEmpty();
  counter._spacing = 98;
  // Must follow the assignments above: SetAmount makes its copies from the template, the slots'
  // root, the two sprites and the spacing.
  counter.SetAmount(0);
  return &counter;
}

// The burst size is fixed here: burstCoins images are made up front, and a count of zero or less
// leaves the list empty.
CoinGetAnimation* BuildCoinGetAnimation(Engine::Transform* parent, int burstCoins) {
  Object* root = Object::Create("CoinGetAnimation", parent);
  auto& canvas = root->AddComponent<Engine::Canvas>();
  canvas.sortingOrder = 50;
  auto& scaler = root->AddComponent<Engine::UI::CanvasScaler>();
  scaler.matchWidthOrHeight = 0;
  auto& anim = root->AddComponent<CoinGetAnimation>();
  anim._canvas = &canvas;

  // The shine, the big coin and the text share this node, so moving or scaling it carries the
  // whole display along.
  Object* center = Build::Node(&root->transform(), "Center", {.position = {0, 120}, .size = {600, 600}});
  anim._centerRoot = &Engine::GetRectTransform(*center);
  // Made before the coin, so the coin is drawn on top of the rays.
  anim._shine = &Build::Image(&center->transform(), "Shine", {.size = {920, 920}}, {.sprite = Rewards::Icons::Shine()});
  anim._coin = &Build::Image(&center->transform(), "Coin", {.size = {330, 330}}, {.sprite = Rewards::Icons::Coin()});
  anim._text = &Build::Text(&center->transform(), "Text", {.position = {0, -280}, .size = {700, 160}},
                            Figure(130, {1, 0.92f, 0.35f, 1}));

  // A separate layer stretched over the canvas, made after Center so that flying coins pass in
  // front of the big coin. It does not move or scale with Center.
  Object* fly = Build::Node(&root->transform(), "FlyCoins", UiRect::Fill());
  auto& flyAnim = fly->AddComponent<CoinFlyAnimation>();
  flyAnim._flyCoinsRoot = &Engine::GetRectTransform(*fly);
  for (int i = 0; i < burstCoins; ++i) {
    auto& coin = Build::Image(&fly->transform(), "FlyCoin", {.size = {96, 96}}, {.sprite = Rewards::Icons::Coin()});
    flyAnim._flyCoins.push_back(&coin);
    // Burst coins wait inactive; the animation finds them through _flyCoins.
    coin.gameObject().SetActive(false);
  }
  anim._coinFlyAnimation = &flyAnim;
  return &anim;
}

CoinShooter* BuildCoinShooter(Engine::Transform* parent, CoinCounter* target) {
  Object* root = Build::Node(parent, "CoinShooter", {.size = {10, 10}});
  auto& shooter = root->AddComponent<CoinShooter>();
  // Only the pointer is kept; the shooter does not own the counter, which is built elsewhere.
  shooter._target = target;
  auto& image = Build::Image(&root->transform(), "ShotCoin", {.size = {84, 84}}, {.sprite = Rewards::Icons::Coin()});
  // The image is the pool's template, not a coin in flight, so it is switched off before the pool
  // gets it.
  image.gameObject().SetActive(false);
  shooter._coinPool.Setup(&image, &root->transform());
  return &shooter;
}

// The callbacks return the game object, since that is what a prefab stands for; callers fetch the
// component from it. The coin animation made this way has the default burst of 20.
void RegisterCounterPrefabs() {
  Engine::Resources::RegisterPrefab("Prefabs/CoinCounter", [](Engine::Transform* parent) {
    return &BuildCoinCounter(parent)->gameObject();
  });
  Engine::Resources::RegisterPrefab("Prefabs/KeyCounter", [](Engine::Transform* parent) {
    return &BuildKeyCounter(parent)->gameObject();
  });
  Engine::Resources::RegisterPrefab("Prefabs/CoinGetAnimation", [](Engine::Transform* parent) {
    return &BuildCoinGetAnimation(parent)->gameObject();
  });
}

}  // namespace Bayline
