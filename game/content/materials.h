#pragma once
// The colours of the school: one material per kind of surface, so that every
// copy of a kind shares its material and the renderer can draw them together.
#include "engine/render/mesh_renderer.h"

namespace game::content {

namespace materials {
engine::Material floor();
engine::Material floorLine();
engine::Material ceiling();
engine::Material lamp();
engine::Material wall();
engine::Material skirting();
engine::Material locker(int variant);  // a few blues and reds, by variant
engine::Material metal();
engine::Material door();
engine::Material doorFrame();
engine::Material noticeBoard();
engine::Material paper(int variant);
engine::Material window();
engine::Material bench();
engine::Material letterCube();
engine::Material gateFrame();
engine::Material gatePanel();
engine::Material diamond();
engine::Material key();
engine::Material finishLight();
engine::Material finishDark();
engine::Material multiplier(int multiplier, int highest);  // green for the lowest to gold for the highest
engine::Material finishWall();
engine::Material skin();
engine::Material shirt();
engine::Material trousers();
engine::Material shoe();
engine::Material wheel();
engine::Material deck(int model);  // one per skateboard model
engine::Material deckStripe(int model);
engine::Material bag(int model);  // one per bag model
engine::Material bagTrim(int model);
// What a stickman wears: the rider's own clothes, or a student's, by variant.
struct Outfit {
  engine::Material shirt, trousers, skin, hair;
};
Outfit riderOutfit();
Outfit studentOutfit(int variant);
// The corridor's obstacles, props and decorations.
engine::Material binBody();
engine::Material binLid();
engine::Material warningYellow();
engine::Material warningInk();
engine::Material cardboard();
engine::Material chairSeat();
engine::Material tableTop();
engine::Material trolleyBody();
engine::Material bucketBlue();
engine::Material balloon(int variant);
// The corridor's looks: the library, the science wing, the art rooms, the gym.
engine::Material libraryWall();
engine::Material carpet();
engine::Material shelf();
engine::Material book(int variant);
engine::Material scienceWall();
engine::Material labBench();
engine::Material flask(int variant);
engine::Material tile(int variant);
engine::Material artWall();
engine::Material artFloor();
engine::Material frame();
engine::Material painting(int variant);
engine::Material gymWall();
engine::Material gymFloor();
engine::Material wallBar();
engine::Material gymMat();
engine::Material streamer(int variant);
}  // namespace materials

}  // namespace game::content
