/*
 * Lays out the loading scene: the showroom with two model holders, then a canvas with the titles
 * and an empty bar. The LoadScreen is made last because it takes references to the bar and both
 * holders. Icons are registered before any sprite is named.
 */
#include "game/scenes/first.h"

#include "engine/ui/rect_transform.h"
#include "game/content/icons.h"
#include "game/content/models.h"
#include "game/progress/load_screen.h"
#include "game/progress/player_prefs_data.h"
#include "game/scenes/screen_parts.h"
#include "game/scenes/showroom.h"

namespace game {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using namespace screen;

void buildFirst(engine::Scene& scene) {
  content::registerIcons();
  scene.createObject("PlayerPrefsData").addComponent<PlayerPrefsData>();
  buildShowroom(scene, {{0.0f, 1.75f, 4.8f}, 14.0f, 40.0f, {0.36f, 0.56f, 0.84f, 1.0f}});

  // The board stands on its tail, its deck turned to the camera; the bag
  // beside it shows its front.
  SceneObject& boards = scene.add(content::makeModelHolder("Skateboards", content::makeSkateboardModel));
  boards.setPosition({-0.3f, 0.68f, -0.1f});
  boards.setEulerAngles({58.0f, -28.0f, 0.0f});
  SceneObject& bags = scene.add(content::makeModelHolder("Bags", content::makeBagModel));
  bags.setPosition({0.45f, 0.44f, 0.3f});
  bags.setEulerAngles({0.0f, 205.0f, 0.0f});
  bags.setLocalScale(Vec3(1.15f));

  // The qualifier is needed, since the new local is already in scope in its own initialiser and
  // would hide the function of the same name.
  SceneObject& canvas = screen::canvas(scene);
  label(scene, node(scene, canvas, "Title", Vec2(0.5f, 1.0f), Vec2(0.0f, -110.0f), Vec2(500.0f, 90.0f)), "Text",
        "GET READY", 64.0f, kWhite);
  label(scene, node(scene, canvas, "Subtitle", Vec2(0.5f, 1.0f), Vec2(0.0f, -172.0f), Vec2(500.0f, 50.0f)), "Text",
        "TO RIDE TO SCHOOL", 30.0f, kGold);

  SceneObject& track = node(scene, canvas, "LoadingBar", Vec2(0.5f, 0.0f), Vec2(0.0f, 110.0f), Vec2(400.0f, 30.0f));
  image(track, engine::Sprite("bar"), Vec4(0.0f, 0.0f, 0.0f, 0.35f));
  SceneObject& fill = stretched(scene, track, "Fill");
  engine::UiImage& bar = image(fill, engine::Sprite("bar"), kGold);
  // Progress is shown by the fill fraction, not by resizing: 0.25 shows a quarter of the bar's
  // width. It starts at 0, so the bar opens empty.
  bar.fill = engine::UiImage::Fill::Horizontal;
  bar.setFillAmount(0.0f);
  label(scene, node(scene, canvas, "Loading", Vec2(0.5f, 0.0f), Vec2(0.0f, 165.0f), Vec2(400.0f, 50.0f)), "Text",
        "LOADING", 34.0f, kWhite);

  LoadScreen& screen = scene.createObject("LoadScreen").addComponent<LoadScreen>();
  // Skataboard takes the bar's fill image; the board model goes to Skateboards.
  screen.Skataboard = bar;
  screen.Skateboards = boards;
  screen.Bags = bags;
}

}  // namespace game
