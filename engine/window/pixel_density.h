#pragma once
// How many pixels of the drawing buffer a window unit (a CSS pixel) gets
// where the window sizes its own buffer, as in a browser: the screen's own
// density, but at most 2, and lower while the game's frames run late, so that
// a phone whose screen has three or four pixels to the unit keeps its frame
// rate rather than its sharpness.
//
// Frames are judged in windows of two seconds: when a window's frames took
// longer than their target periods by more than a sixth, the density drops
// to three quarters of what it was, down to one pixel a unit. It is not
// raised again while the game runs: a density that ran late once would only
// run late again. The first window is start-up (shaders, the first scene)
// and judges nothing; a frame of more than a quarter of a second is a hitch
// or a pause and is left out.
namespace engine {

class PixelDensity {
 public:
  static constexpr float kCap = 2.0f;

  // Pixels per window unit on a screen of `deviceRatio`.
  float value(float deviceRatio) const;
  // Told after every game frame: the real time it took and its target
  // period, in seconds. True when the density drops with it.
  bool frameRan(double seconds, double period, float deviceRatio);
  // Drops the window being judged (after a pause).
  void restart();

 private:
  float limit_ = kCap;
  double elapsed_ = 0.0;
  double expected_ = 0.0;
  int windows_ = 0;
};

}  // namespace engine
