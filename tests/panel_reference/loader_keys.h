#pragma once
// The keys the engine's loaders read, found by reading: a panel holding a
// widget of every kind (a flash widget loaded from its table by code, as a
// game makes one) and a level holding every element kind are loaded with
// the script helper's key watcher set. Each read is placed by where its
// table stands in the file: a widget table by its "Type" ("panel:slider"),
// a level's tables by their name ("level:Info") and an element by its
// "Type" ("level:Background:decal").
//
// The reads themselves are the list, not a scan of the loaders' sources:
// keys whose names the loaders build (the events', a list's per-column
// keys, the calendar's and the graph's image keys from tables of names)
// count as surely as keys written out, and a reader added under any name
// counts the day it is called. What a read cannot see is a key behind a
// branch the files here do not take, so they take every one: a progress bar
// with a type and one without, a table list with every switch that gates a
// key on and a grid, a level with a tile grid.
#include <string>
#include <vector>

#include "panel_page.h"

namespace panelref {

// The panel file and the level file driven through the loaders.
extern const char* const EVERY_KIND_PANEL;
extern const char* const FLASH_WIDGET_TABLE;
extern const char* const EVERY_ELEMENT_LEVEL;

// Loads them in `folder` (the UI manager and the scene as a game has them,
// without a device) and answers the reads; `unplaced` gets the keys read
// from tables that stand nowhere in the files ("?" + key).
Reads ReadEveryLoader(const std::string& folder, std::vector<std::string>& unplaced);

}  // namespace panelref
