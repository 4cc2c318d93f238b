/*
 * Turns pointer and key input into button clicks for the canvases of a runtime. The input stage
 * calls update(), which takes over a changed screen size, passes pointer presses and releases on,
 * and then handles keys. Hit tests walk the draw list from its top end, and the draw list is built
 * anew for each query, so changes made by a click count at once. Between press and release only a
 * Ref to the button is kept per pointer id.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

// NaN and infinity are refused, and so is a side below one pixel, such as 0.5 x 900.
bool usableSize(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y) && v.x >= 1.0f && v.y >= 1.0f; }

// Looks at root objects only, so a Canvas further down a hierarchy is not collected.
void collectCanvases(const Scene& scene, std::vector<Canvas*>& out) {
  for (auto& root : scene.roots()) {
    auto* c = root->getComponent<Canvas>();
    if (c && c->isActiveAndEnabled()) out.push_back(c);
  }
}

// Adds a parent before its children, and an inactive object cuts off its whole branch.
void collectDrawn(SceneObject& object, std::vector<SceneObject*>& out) {
  if (!object.activeInHierarchy()) return;
  out.push_back(&object);
  for (auto& child : object.children()) collectDrawn(*child, out);
}

// Whether presses stop at this object, and where.
bool isRaycastTarget(const SceneObject& o) {
  auto* rt = o.getComponent<RectTransform>();
  if (!rt) return false;
  if (auto* image = o.getComponent<UiImage>(); image && image->isActiveAndEnabled() && image->raycastTarget) {
    return true;
  }
  if (auto* text = o.getComponent<Text>(); text && text->isActiveAndEnabled() && text->raycastTarget) return true;
  auto* button = o.getComponent<Button>();
  // interactable is not asked here: such a button must still stop the press so that buttonAt() can
  // swallow it.
  return button && button->isActiveAndEnabled();
}

}  // namespace

UiSystem& UiSystem::install(Runtime& runtime, Vec2 screenSize) {
  if (UiSystem* existing = runtime.find<UiSystem>()) return *existing;
  auto ui = std::make_shared<UiSystem>(runtime, screenSize);
  UiSystem* raw = ui.get();
  runtime.provide<UiSystem>(ui);
  Runtime* rt = &runtime;
  runtime.addStage(Stage::Input, [raw, rt](float) {
    // The service may have been replaced since; only the provided one runs.
    if (rt->find<UiSystem>() != raw) return;
    if (const Input* input = rt->find<Input>()) raw->update(*input);
  });
  // The constructor only stores the size; this call lays out canvases that are already open.
  raw->setScreenSize(raw->screenSize());
  return *raw;
}

UiSystem::UiSystem(Runtime& runtime, Vec2 screenSize) : runtime_(runtime) {
  if (!usableSize(screenSize)) {
    debug::warning("UiSystem: unusable screen size, 540 x 960 used");
    screenSize = Vec2(540.0f, 960.0f);
  }
  screen_ = screenSize;
}

void UiSystem::setScreenSize(Vec2 pixels) {
  if (!usableSize(pixels)) {
    debug::warning("UiSystem: unusable screen size ignored");
    return;
  }
  screen_ = pixels;
  for (Canvas* c : canvases()) c->setScreenSize(pixels);
}

std::vector<Canvas*> UiSystem::canvases() const {
  std::vector<Canvas*> out;
  if (runtime_.activeScene()) collectCanvases(*runtime_.activeScene(), out);
  collectCanvases(runtime_.persistentScene(), out);
  // The sort must be stable, or canvases with equal sortingOrder could change places.
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

std::vector<SceneObject*> UiSystem::drawList() const {
  std::vector<SceneObject*> out;
  for (Canvas* c : canvases()) collectDrawn(c->object(), out);
  return out;
}

SceneObject* UiSystem::raycast(Vec2 screen) const {
  const std::vector<SceneObject*> drawn = drawList();
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    SceneObject* o = *it;
    if (!isRaycastTarget(*o)) continue;
    // isRaycastTarget() has already made sure that there is a RectTransform.
    if (o->getComponent<RectTransform>()->containsScreenPoint(screen)) return o;
  }
  return nullptr;
}

Button* UiSystem::buttonAt(Vec2 screen) const {
  SceneObject* hit = raycast(screen);
  if (!hit) return nullptr;
  for (SceneObject* o = hit; o; o = o->parent()) {
    auto* button = o->getComponent<Button>();
    // A disabled button is passed over and the climb goes on, while a non-interactable one ends
    // it.
    if (button && button->isActiveAndEnabled()) return button->interactable ? button : nullptr;
  }
  return nullptr;
}

void UiSystem::pointerDown(int pointer, Vec2 screen) {
  Button* b = buttonAt(screen);
  if (b) {
    pressed_[pointer] = Ref<Button>(b);
  } else {
    // A press that reaches no button also clears an earlier one under this id, so a later release
    // cannot click the old button.
    pressed_.erase(pointer);
  }
}

bool UiSystem::pointerUp(int pointer, Vec2 screen) {
  auto it = pressed_.find(pointer);
  if (it == pressed_.end()) return false;
  Button* down = it->second.get();
  // Removed before the click, because operations may call back into this system, and also when the
  // release misses, so one press gives at most one click.
  pressed_.erase(it);
  if (!down || buttonAt(screen) != down) return false;
  return down->click();
}

bool UiSystem::pressAt(Vec2 screen) {
  // An id no platform pointer uses, so a test press never mixes with a real one.
  constexpr int kPressId = -1000;
  pointerDown(kPressId, screen);
  return pointerUp(kPressId, screen);
}

void UiSystem::update(const Input& input) {
  // Comparing first avoids a new layout in each frame, and checking the size here avoids a warning
  // in each frame.
  if (input.screenSize() != screen_ && usableSize(input.screenSize())) setScreenSize(input.screenSize());
  for (const Pointer& p : input.pointers()) {
    // The press goes first, so a pointer that went down and up within one frame still clicks.
    if (p.pressedThisFrame) pointerDown(p.id, p.pressPosition);
    if (p.releasedThisFrame) pointerUp(p.id, p.position);
  }
  clickByKeys(input);
}

void UiSystem::clickByKeys(const Input& input) {
  // Most frames press no key: no need to look for the controls bound to one.
  if (!input.anyKeyPressedThisFrame()) return;
  // Found before any is clicked: a click that shows another control bound to
  // the same key does not pass the key on to it in the same frame.
  std::vector<Ref<Button>> due;
  for (SceneObject* o : drawList()) {
    auto* button = o->getComponent<Button>();
    if (!button || button->keys.empty()) continue;
    const bool pressed =
        std::any_of(button->keys.begin(), button->keys.end(), [&input](Key k) { return input.keyPressedThisFrame(k); });
    if (!pressed) continue;
    const auto* rect = o->getComponent<RectTransform>();
    // Asks what a press on the control's centre would reach, so a covered or non-interactable
    // button ignores its key.
    if (rect && buttonAt(rect->screenRect().centre()) == button) due.emplace_back(button);
  }
  for (const Ref<Button>& b : due) {
    // An earlier click in this loop may have destroyed the button, hence the check.
    if (Button* button = b.get()) button->click();
  }
}

}  // namespace engine
