#pragma once
// Level: a word source that carries a fixed word list set on its object and
// writes the current word into the letter panel's boxes.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"

namespace game {

// What Level needs from the letter panel. The HUD manager behaviour
// implements it next to its other bases; Level finds the first one on an
// active object of the running scenes at the moment it needs it, so nothing
// is held that could dangle.
class LetterPanelWriter {
 public:
  virtual ~LetterPanelWriter() = default;
  // The panel: its i-th child is letter box i, and the first child of a box
  // carries the box's text label. nullptr when there is no panel.
  virtual engine::SceneObject* letterPanel() = 0;
  // Shows `text` on the label object (the first child of a box).
  virtual void setLabelText(engine::SceneObject& label, std::string_view text) = 0;
  // Builds the letter boxes for the holder's first word.
  virtual void FirstWord() = 0;
};

class Level : public engine::Cloneable<Level, engine::Behaviour> {
 public:
  // The live holder: set when the engine creates it, cleared when it is
  // destroyed (if no later holder has taken its place).
  inline static engine::LiveInstance<Level> instante;

  std::vector<std::string> Word;    // set on the object
  std::vector<std::string> letter;  // letters of the current word, one character each
  int LetterLength = 0;             // letters in the current word
  int WordCount = 0;                // index in Word of the current word

  void onCreated() override;
  void onDestroy() override;
  // Takes the current word, has the HUD build its boxes, then writes it.
  void onFirstFrame() override;

  // Writes the current word's letters into the panel's boxes and moves on to
  // the next word. A WordCount past the end of Word or a word longer than the
  // panel throws (IndexOutOfRange) at that point, leaving the letters already
  // written and WordCount unchanged.
  void LetterLengthFunction();

 private:
  void takeCurrentWord();
  LetterPanelWriter& panelWriter() const;
};

}  // namespace game
