/*
 * Writes the words of a fixed list into the HUD's letter panel, one word per call. On the first
 * frame the boxes are built before any label is filled, since each letter goes to an existing
 * child of the panel.
 */
#include "game/progress/level.h"

#include "engine/core/errors.h"
#include "engine/core/text.h"

namespace game {

void Level::onCreated() { instante.claim(*this); }

void Level::onDestroy() { instante.release(*this); }

void Level::onFirstFrame() {
  takeCurrentWord();
  panelWriter().FirstWord();
  LetterLengthFunction();
}

void Level::LetterLengthFunction() {
  // Taken again because a call after the first frame finds WordCount moved on while letter still
  // holds the previous word.
  takeCurrentWord();
  LetterPanelWriter& writer = panelWriter();
  engine::SceneObject& panel = engine::require(writer.letterPanel(), "UIManager.LetterPanel");
  for (int i = 0; i < LetterLength; ++i) {
    engine::SceneObject& label = panel.child(i).child(0);
    writer.setLabelText(label, engine::at(letter, i, "Level.letter"));
  }
  ++WordCount;
}

void Level::takeCurrentWord() {
  const std::string& word = engine::at(Word, WordCount, "Level.Word");
  letter = engine::splitCharacters(word);
  LetterLength = static_cast<int>(letter.size());
}

LetterPanelWriter& Level::panelWriter() const {
  return engine::require(runtime().findFirst<LetterPanelWriter>(), "LetterPanelWriter (the HUD's letter panel)");
}

}  // namespace game
