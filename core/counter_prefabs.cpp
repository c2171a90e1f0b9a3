#include "core/counter_prefabs.h"

#include "engine/core/resources.h"
#include "engine/ui/ui.h"
#include "core/coin_counter.h"
#include "looks/reward_icons.h"

namespace Bayline {

namespace {
using Engine::Color;
using Engine::Object;
using Engine::RectTransform;
using Engine::Vec2;

constexpr const char* kFont = "mplus-1c-heavy";
const Color kPlate{0.04f, 0.07f, 0.16f, 0.62f};

Object* Node(const char* name, Engine::Transform* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
  Object* o = Object::Create(name, parent);
  RectTransform& r = Engine::GetRectTransform(*o);
  r.SetAnchors(anchor, anchor);
  r.SetPivot(pivot);
  r.SetAnchoredPosition(pos);
  r.SetSizeDelta(size);
  return o;
}

Engine::UI::Image& AddImage(Object* o, Engine::SpritePtr sprite, Color color = {1, 1, 1, 1}, bool sliced = false) {
  auto& image = o->AddComponent<Engine::UI::Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  image.type = sliced ? Engine::UI::ImageType::Sliced : Engine::UI::ImageType::Simple;
  image.raycastTarget = false;
  return image;
}

Engine::UI::Text& AddText(Object* o, int size, Color color, Engine::UI::TextAnchor alignment) {
  auto& text = o->AddComponent<Engine::UI::Text>();
  text.SetFont(kFont);
  text.fontSize = size;
  text.color = color;
  text.alignment = alignment;
  text.horizontalOverflow = Engine::UI::HorizontalWrapMode::Overflow;
  text.verticalOverflow = Engine::UI::VerticalWrapMode::Overflow;
  text.raycastTarget = false;
  return text;
}

}  // namespace

CoinCounter* BuildCoinCounter(Engine::Transform* parent) {
  // Top right, below the status bar.
  Object* root = Node("CoinCounter", parent, {1, 1}, {1, 1}, {-40, -56}, {400, 116});
  auto& counter = root->AddComponent<CoinCounter>();

  Object* plate = Node("Plate", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Engine::GetRectTransform(*plate).Stretch();
  auto& plateImage = AddImage(plate, Rewards::Icons::RoundedPlate(), kPlate, true);
  plateImage.raycastTarget = true;
  auto& open = plate->AddComponent<Engine::UI::Button>();
  open.pressedScale = 0.96f;
  Engine::Ref<CoinCounter> ref(&counter);
  open.onClick.AddListener([ref] {
    if (auto* c = ref.get()) c->OnPointerOpen();
  });

  // The coin sits over the plate's left end, a little larger than the plate is high.
  Object* icon = Node("Icon", &root->transform(), {0, 0.5f}, {0.5f, 0.5f}, {34, 0}, {136, 136});
  AddImage(icon, Rewards::Icons::Coin());
  counter._icon = &icon->transform();

  Object* amount = Node("Amount", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {8, 2}, {220, 100});
  counter._amount = &AddText(amount, 66, {1, 1, 1, 1}, Engine::UI::TextAnchor::MiddleCenter);

  Object* get = Node("GetButton", &root->transform(), {1, 0.5f}, {0.5f, 0.5f}, {-50, 0}, {84, 84});
  auto& getImage = AddImage(get, Rewards::Icons::Plus());
  getImage.raycastTarget = true;
  auto& getButton = get->AddComponent<Engine::UI::Button>();
  getButton.pressedScale = 0.9f;
  getButton.onClick.AddListener([ref] {
    if (auto* c = ref.get()) c->OnPointerGet();
  });
  counter._getButtonRoot = &get->transform();

  // The popup hangs below the plate and tells how many coins this level offers.
  Object* popup = Node("Popup", &root->transform(), {0.5f, 0}, {0.5f, 1}, {0, -18}, {300, 104});
  AddImage(popup, Rewards::Icons::RoundedPlate(), {1, 0.98f, 0.92f, 0.96f}, true);
  Object* popupCoin = Node("Coin", &popup->transform(), {0, 0.5f}, {0.5f, 0.5f}, {62, 0}, {78, 78});
  AddImage(popupCoin, Rewards::Icons::Coin());
  Object* popupText = Node("GetAmount", &popup->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 2}, {200, 90});
  counter._getAmountText = &AddText(popupText, 58, {0.55f, 0.33f, 0.02f, 1}, Engine::UI::TextAnchor::MiddleCenter);
  counter._getAmountText->SetText("+0");
  counter._popupRoot = &popup->transform();
  counter._popupRoot->SetLocalScale({0, 0, 0});
  counter.SetAmount(0);
  return &counter;
}

KeyCounter* BuildKeyCounter(Engine::Transform* parent) {
  // Top left, level with the coin counter.
  Object* root = Node("KeyCounter", parent, {0, 1}, {0, 1}, {40, -56}, {330, 116});
  auto& counter = root->AddComponent<KeyCounter>();
  Object* plate = Node("Plate", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Engine::GetRectTransform(*plate).Stretch();
  AddImage(plate, Rewards::Icons::RoundedPlate(), kPlate, true);
  Object* slots = Node("Slots", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
  // The template stays hidden; SetAmount shows copies of it.
  Object* slot = Node("SlotTemplate", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  counter._slot = &AddImage(slot, Rewards::Icons::KeyEmpty());
  slot->SetActive(false);
  counter._root = &slots->transform();
  counter._key = Rewards::Icons::Key();
  counter._empty = Rewards::Icons::KeyEmpty();
  counter._spacing = 98;
  counter.SetAmount(0);
  return &counter;
}

CoinGetAnimation* BuildCoinGetAnimation(Engine::Transform* parent, int burstCoins) {
  Object* root = Object::Create("CoinGetAnimation", parent);
  auto& canvas = root->AddComponent<Engine::Canvas>();
  canvas.sortingOrder = 50;
  auto& scaler = root->AddComponent<Engine::UI::CanvasScaler>();
  scaler.matchWidthOrHeight = 0;
  auto& anim = root->AddComponent<CoinGetAnimation>();
  anim._canvas = &canvas;

  Object* center = Node("Center", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {600, 600});
  anim._centerRoot = &Engine::GetRectTransform(*center);
  Object* shine = Node("Shine", &center->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {920, 920});
  anim._shine = &AddImage(shine, Rewards::Icons::Shine(), {1, 1, 1, 1});
  Object* coin = Node("Coin", &center->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {330, 330});
  anim._coin = &AddImage(coin, Rewards::Icons::Coin());
  Object* text = Node("Text", &center->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -280}, {700, 160});
  anim._text = &AddText(text, 130, {1, 0.92f, 0.35f, 1}, Engine::UI::TextAnchor::MiddleCenter);

  Object* fly = Node("FlyCoins", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {0, 0});
  Engine::GetRectTransform(*fly).Stretch();
  auto& flyAnim = fly->AddComponent<CoinFlyAnimation>();
  flyAnim._flyCoinsRoot = &Engine::GetRectTransform(*fly);
  for (int i = 0; i < burstCoins; ++i) {
    Object* c = Node("FlyCoin", &fly->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {96, 96});
    flyAnim._flyCoins.push_back(&AddImage(c, Rewards::Icons::Coin()));
    c->SetActive(false);
  }
  anim._coinFlyAnimation = &flyAnim;
  return &anim;
}

CoinShooter* BuildCoinShooter(Engine::Transform* parent, CoinCounter* target) {
  Object* root = Node("CoinShooter", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
  auto& shooter = root->AddComponent<CoinShooter>();
  shooter._target = target;
  Object* coin = Node("ShotCoin", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {84, 84});
  auto& image = AddImage(coin, Rewards::Icons::Coin());
  coin->SetActive(false);
  shooter._coinPool.Setup(&image, &root->transform());
  return &shooter;
}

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
