/*
 * Turns fixed colours into engine materials, each built anew and returned by value, with no state
 * beyond constant tables. Plain surfaces pass their numbers straight to lit or glow; those with
 * variants send an index through pick, which wraps it into a table's range. Several tables serve
 * more than one kind of surface, as kShirts does for shirts, books and paintings, so changing an
 * entry recolours all its users. Callers match a deck with its stripe, or a bag with its trim, by
 * passing the same model number to both functions.
 */
#include "game/content/materials.h"

#include <algorithm>
#include <array>

namespace game::content::materials {

namespace {
// Opaque in every case, as alpha is fixed at 1; a see-through surface has to come from glow, which
// takes an alpha.
engine::Material lit(float r, float g, float b) { return engine::Material{{r, g, b, 1.0f}, "", false}; }
engine::Material glow(float r, float g, float b, float a = 1.0f) { return engine::Material{{r, g, b, a}, "", true}; }

template <std::size_t N>
const engine::Vec3& pick(const std::array<engine::Vec3, N>& colours, int index) {
  // The size is made an int first, because a negative index mixed with an unsigned size would turn
  // into a huge number before the division. The second % handles negative remainders: with four
  // colours, -1 gives -1, then 3, then 3, the last entry, while 5 gives 1. The result refers into
  // the table, so the table must outlive it; the ones below last as long as the program.
  const int n = static_cast<int>(N);
  return colours[static_cast<std::size_t>(((index % n) + n) % n)];
}
engine::Material lit(const engine::Vec3& c) { return lit(c.r, c.g, c.b); }

// Six items in the shop's order; the first is the default, worn and faded.
const std::array<engine::Vec3, 6> kDecks{{{0.85f, 0.62f, 0.36f},
                                          {0.15f, 0.45f, 0.85f},
                                          {0.85f, 0.18f, 0.22f},
                                          {0.2f, 0.7f, 0.35f},
                                          {0.12f, 0.12f, 0.14f},
                                          {0.72f, 0.3f, 0.85f}}};
// Entry i lies on deck i, so the two tables must keep the same order and need enough contrast: the
// near-black deck 4 gets orange. pick wraps at each table's own length, so a seventh model would
// repeat the colours of the first until both tables grow.
const std::array<engine::Vec3, 6> kStripes{{{0.58f, 0.4f, 0.22f},
                                            {0.98f, 0.85f, 0.2f},
                                            {0.1f, 0.1f, 0.1f},
                                            {0.95f, 0.95f, 0.95f},
                                            {0.95f, 0.35f, 0.1f},
                                            {0.3f, 0.95f, 0.9f}}};
// Two entries are also used elsewhere: 1 colours the rider's cap through riderOutfit, and 5 the
// patch on the worn bag.
const std::array<engine::Vec3, 6> kBags{{{0.36f, 0.46f, 0.62f},
                                         {0.9f, 0.35f, 0.15f},
                                         {0.25f, 0.6f, 0.3f},
                                         {0.85f, 0.2f, 0.5f},
                                         {0.35f, 0.35f, 0.38f},
                                         {0.95f, 0.8f, 0.2f}}};
// Matched by index with kBags, and used for the straps as well as for pockets and flaps.
const std::array<engine::Vec3, 6> kBagTrims{{{0.22f, 0.26f, 0.36f},
                                             {0.3f, 0.15f, 0.05f},
                                             {0.95f, 0.95f, 0.9f},
                                             {0.3f, 0.05f, 0.15f},
                                             {0.9f, 0.2f, 0.2f},
                                             {0.15f, 0.15f, 0.15f}}};
const std::array<engine::Vec3, 4> kLockers{
    {{0.22f, 0.42f, 0.7f}, {0.18f, 0.36f, 0.62f}, {0.75f, 0.25f, 0.22f}, {0.26f, 0.48f, 0.74f}}};
const std::array<engine::Vec3, 8> kShirts{{{0.9f, 0.25f, 0.25f},
                                           {0.25f, 0.55f, 0.9f},
                                           {0.3f, 0.75f, 0.35f},
                                           {0.95f, 0.75f, 0.2f},
                                           {0.6f, 0.35f, 0.8f},
                                           {0.95f, 0.5f, 0.65f},
                                           {0.2f, 0.7f, 0.7f},
                                           {0.95f, 0.55f, 0.2f}}};
const std::array<engine::Vec3, 5> kTrousers{
    {{0.15f, 0.15f, 0.18f}, {0.3f, 0.3f, 0.55f}, {0.45f, 0.35f, 0.25f}, {0.25f, 0.35f, 0.3f}, {0.5f, 0.5f, 0.52f}}};
const std::array<engine::Vec3, 4> kSkins{
    {{0.98f, 0.8f, 0.65f}, {0.85f, 0.62f, 0.45f}, {0.62f, 0.42f, 0.28f}, {0.45f, 0.3f, 0.2f}}};
const std::array<engine::Vec3, 5> kHair{
    {{0.12f, 0.08f, 0.05f}, {0.45f, 0.28f, 0.12f}, {0.9f, 0.75f, 0.4f}, {0.75f, 0.3f, 0.12f}, {0.08f, 0.08f, 0.1f}}};
// Shared by balloons, flasks and streamers.
const std::array<engine::Vec3, 5> kBalloons{
    {{0.95f, 0.25f, 0.3f}, {0.3f, 0.6f, 0.95f}, {0.98f, 0.85f, 0.25f}, {0.45f, 0.85f, 0.4f}, {0.85f, 0.4f, 0.9f}}};
const std::array<engine::Vec3, 4> kPapers{
    {{0.97f, 0.97f, 0.92f}, {0.98f, 0.9f, 0.45f}, {0.6f, 0.85f, 0.95f}, {0.98f, 0.7f, 0.75f}}};
}  // namespace

engine::Material floor() { return lit(0.72f, 0.7f, 0.66f); }
engine::Material floorLine() { return lit(0.55f, 0.53f, 0.5f); }
engine::Material ceiling() { return glow(0.86f, 0.86f, 0.84f); }
engine::Material lamp() { return glow(1.0f, 0.97f, 0.85f); }
engine::Material wall() { return lit(0.93f, 0.88f, 0.74f); }
engine::Material skirting() { return lit(0.35f, 0.3f, 0.26f); }
engine::Material locker(int variant) { return lit(pick(kLockers, variant)); }
engine::Material metal() { return lit(0.75f, 0.76f, 0.78f); }
engine::Material door() { return lit(0.55f, 0.36f, 0.2f); }
engine::Material doorFrame() { return lit(0.38f, 0.25f, 0.14f); }
engine::Material noticeBoard() { return lit(0.72f, 0.55f, 0.35f); }
engine::Material paper(int variant) { return lit(pick(kPapers, variant)); }
engine::Material window() { return glow(0.62f, 0.82f, 0.97f); }
engine::Material bench() { return lit(0.45f, 0.3f, 0.18f); }
engine::Material letterCube() { return lit(0.98f, 0.55f, 0.12f); }
engine::Material gateFrame() { return lit(0.95f, 0.78f, 0.15f); }
engine::Material gatePanel() { return glow(0.35f, 0.75f, 1.0f, 0.3f); }
engine::Material diamond() { return lit(0.3f, 0.85f, 1.0f); }
engine::Material key() { return lit(1.0f, 0.82f, 0.2f); }
engine::Material finishLight() { return lit(0.95f, 0.95f, 0.95f); }
engine::Material finishDark() { return lit(0.08f, 0.08f, 0.08f); }
engine::Material multiplier(int multiplier, int highest) {
  // Maps 1 to t = 0 and highest to t = 1; the clamp holds values outside that range at the end
  // colours. With highest at 1 or less there is no range to divide by, so t is 1 and the result is
  // gold. For example, 3 of 5 gives t = 0.5 and the colour (0.615, 0.7, 0.2).
  const float t = highest > 1 ? std::clamp(float(multiplier - 1) / float(highest - 1), 0.0f, 1.0f) : 1.0f;
  // Green through yellow to orange-gold.
  return lit(0.25f + 0.73f * t, 0.8f - 0.2f * t, 0.3f - 0.2f * t);
}
engine::Material finishWall() { return lit(1.0f, 0.78f, 0.1f); }
engine::Material skin() { return lit(0.98f, 0.8f, 0.65f); }
engine::Material shirt() { return lit(0.95f, 0.95f, 0.95f); }
engine::Material trousers() { return lit(0.2f, 0.25f, 0.45f); }
engine::Material shoe() { return lit(0.1f, 0.1f, 0.1f); }
engine::Material wheel() { return lit(0.95f, 0.92f, 0.8f); }
engine::Material deck(int model) { return lit(pick(kDecks, model)); }
engine::Material deckStripe(int model) { return lit(pick(kStripes, model)); }
engine::Material bag(int model) { return lit(pick(kBags, model)); }
engine::Material bagTrim(int model) { return lit(pick(kBagTrims, model)); }

// The four fields have the same type and are filled by position, so a swapped pair would still
// compile. The last one, hair, is what addStickmanBody puts on the cap.
Outfit riderOutfit() { return {shirt(), trousers(), skin(), bag(1)}; }
Outfit studentOutfit(int variant) {
  // Prime steps, so that neighbours differ in every piece.
  return {lit(pick(kShirts, variant)), lit(pick(kTrousers, variant * 3 + 1)), lit(pick(kSkins, variant * 5 + 2)),
          lit(pick(kHair, variant * 7 + 3))};
}
engine::Material binBody() { return lit(0.2f, 0.45f, 0.3f); }
engine::Material binLid() { return lit(0.15f, 0.3f, 0.2f); }
engine::Material warningYellow() { return lit(1.0f, 0.82f, 0.1f); }
engine::Material warningInk() { return lit(0.1f, 0.1f, 0.1f); }
engine::Material cardboard() { return lit(0.72f, 0.52f, 0.3f); }
engine::Material chairSeat() { return lit(0.85f, 0.35f, 0.2f); }
engine::Material tableTop() { return lit(0.78f, 0.62f, 0.42f); }
engine::Material trolleyBody() { return lit(0.95f, 0.85f, 0.2f); }
engine::Material bucketBlue() { return lit(0.2f, 0.45f, 0.85f); }
engine::Material balloon(int variant) { return lit(pick(kBalloons, variant)); }
engine::Material libraryWall() { return lit(0.55f, 0.7f, 0.58f); }
engine::Material carpet() { return lit(0.55f, 0.2f, 0.22f); }
engine::Material shelf() { return lit(0.45f, 0.28f, 0.15f); }
// Steps of 3 through eight colours give 0, 3, 6, 1, 4, 7, 2, 5, so neighbouring books differ and
// every colour is used before one repeats.
engine::Material book(int variant) { return lit(pick(kShirts, variant * 3)); }
engine::Material scienceWall() { return lit(0.82f, 0.93f, 0.95f); }
engine::Material labBench() { return lit(0.25f, 0.3f, 0.35f); }
engine::Material flask(int variant) {
  // Taken apart by channel because glow has no form that accepts a Vec3; the 0.8 makes the glass
  // slightly see-through.
  return glow(pick(kBalloons, variant).r, pick(kBalloons, variant).g, pick(kBalloons, variant).b, 0.8f);
}
// The paper colours a tenth darker: 0.97 becomes 0.873.
engine::Material tile(int variant) { return lit(pick(kPapers, variant) * 0.9f); }
engine::Material artWall() { return lit(0.98f, 0.78f, 0.55f); }
engine::Material artFloor() { return lit(0.62f, 0.55f, 0.6f); }
engine::Material frame() { return lit(0.25f, 0.18f, 0.1f); }
// Steps of 5 also reach all eight colours; the 1 makes variant 0 start on blue instead of the red
// that book 0 has.
engine::Material painting(int variant) { return lit(pick(kShirts, variant * 5 + 1)); }
engine::Material gymWall() { return lit(0.95f, 0.88f, 0.45f); }
engine::Material gymFloor() { return lit(0.82f, 0.6f, 0.35f); }
engine::Material wallBar() { return lit(0.7f, 0.5f, 0.28f); }
engine::Material gymMat() { return lit(0.2f, 0.4f, 0.75f); }
// The shift by 2 keeps a streamer from matching the balloon of the same variant: streamer 0 is
// yellow where balloon 0 is red.
engine::Material streamer(int variant) { return lit(pick(kBalloons, variant + 2)); }

}  // namespace game::content::materials
