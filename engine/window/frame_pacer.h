#pragma once
// When the game's frames are due: a steady grid of 1/rate seconds, whoever
// calls. A loop of its own sleeps until the next frame's time (untilNext); a
// host that calls at its display's refresh (a browser's animation callback)
// asks on every call and runs a frame only when one is due, so the game keeps
// its own rate on a 60 Hz and a 120 Hz display alike, and so do the motions
// that count frames.
namespace engine {

class FramePacer {
 public:
  // Frames per second; 0 makes every call due. A new rate starts a new grid.
  void setRate(int fps);
  int rate() const { return rate_; }
  // Starts a new grid (after a pause): the next call is due at once.
  void restart() { started_ = false; }

  // Whether a frame is due at `now` (seconds on a steady clock); a due frame
  // takes its place on the grid. A call before the frame's time by less than
  // half the usual interval between calls counts as on time: the call after
  // it would come later by more. A frame more than a period late (after a
  // stall) moves the grid to it instead of running frames back to back.
  bool due(double now);
  // Seconds from `now` until the next frame's time; 0 when it has come.
  double untilNext(double now) const;

 private:
  int rate_ = 0;
  double period_ = 0.0;
  bool started_ = false;
  double next_ = 0.0;
  // The calls' own rhythm, smoothed: the display's refresh interval when a
  // browser calls.
  bool called_ = false;
  double lastCall_ = 0.0;
  double callInterval_ = 0.0;
};

}  // namespace engine
