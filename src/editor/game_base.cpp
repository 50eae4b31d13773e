/*
 * Gives the document interface its destructor and a BeforeLoad that just agrees.
 */
#include "editor/game_base.h"

namespace editor {

GameBase::~GameBase() {}

bool GameBase::BeforeLoad() { return true; }

}  // namespace editor
