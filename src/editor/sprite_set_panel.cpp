/*
 * Fills the picker's page with images and sends the name behind a clicked image to the brush. The
 * names come from the Sprites table of a Lua file, from the files matching a pattern or from the
 * loaded sprite set, and the page is refreshed after loading. OnEntry turns the clicked widget
 * back into a name by its place on the page and sets the close flag, which the next Tick serves.
 */
#include "editor/sprite_set_panel.h"

#include <string>
#include <vector>

#include "editor/editor_brush.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace editor {

namespace {

// An entry's image " " releases the image without a message.
const char* const NO_IMAGE = " ";

}  // namespace

SpriteSetPanel::SpriteSetPanel(EditorBrush* brush, const std::string& title)
    : PickerPanel(brush, title, PANEL_NAME, PANEL_FILE, ENTRY_COUNT, SCROLL_STEP)
{
    if (m_pWidget) {
        ui::GetUIMan().PushPanelToFront(m_pWidget);
        // The entries are looked up once here; they get their images when a loading method calls
        // Refresh.
        BindButtons(&SpriteSetPanel::OnExit);
    }
    Show(m_Shown);
}

SpriteSetPanel::~SpriteSetPanel() = default;

void SpriteSetPanel::Show(bool shown) { ShowWidget(shown); }

void SpriteSetPanel::ClearList() { m_Names.clear(); }

void SpriteSetPanel::Tick(float) { ServeClose(); }

void SpriteSetPanel::Scroll(int direction) { ScrollPage(direction); }

// Runs the file in a Lua state of its own and gathers the names in a local list first, so m_Names
// gains the whole table or nothing. Refresh also runs after a failure, so that a list cleared by
// clearFirst leaves the page too.
void SpriteSetPanel::AddSpriteSetFile(const std::string& file, bool clearFirst)
{
    if (clearFirst) ClearList();
    // What the editor does without the list.
    const char* const withoutList = "the editor lists none of its sprites";
    LuaPlus::LuaState* state = script::CreateState();
    std::string error = "no Lua state to run it in";
    if (state && script::LoadScriptFile(state, file, &error)) {
        LuaPlus::LuaObject sprites = script::GetGlobal(state, "Sprites");
        std::vector<std::string> names;
        if (sprites.IsTable()) {
            const int count = sprites.GetTableCount();
            // Lua arrays start at 1. The budget is checked before an entry is read, so a huge
            // table cannot keep the loop running.
            for (int i = 1; i <= count && script::ReadWithinBudget(state); ++i) {
                const LuaPlus::LuaObject entry = sprites.GetByIndex(i);
                script::IsTableEntry(entry, "Sprites");
                // An entry without a name is listed as an empty string: it takes a place on the
                // page, but OnEntry ignores a click on it.
                names.push_back(script::GetString(entry, "Name", ""));
            }
        }
        // Read past its budget the list is a cut one: none of it is listed
        // (the line naming the file and the budget is logged).
        if (!sprites.IsTable() || !script::ReadWithinBudget(state))
            script::ReportFileFault(file, script::DescribeNoTable(state, "Sprites"), withoutList);
        if (script::ReadWithinBudget(state)) {
            m_Names.insert(m_Names.end(), names.begin(), names.end());
            script::ReportWrongKinds(state, file);
        }
    } else {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Script from " << file << "!";
        script::ReportPresentFileFault(file, "did not load: " + error, withoutList);
    }
    // The Lua objects made above refer to this state; they are out of scope by now, as they must
    // be before it is destroyed.
    if (state) LuaPlus::LuaState::Destroy(state);
    Refresh();
}

void SpriteSetPanel::AddFiles(const std::string& pattern, bool clearFirst)
{
    if (clearFirst) ClearList();
    AddFileNames(pattern, false);
    Refresh();
}

void SpriteSetPanel::AddAllSprites()
{
    ClearList();
    ui::SpriteSet& set = ui::SpriteSet::Instance();
    for (int i = 0; i < set.GetSpriteC(); ++i) {
        const char* name = set.GetSpriteName(i);
        // Sprites without a name are left out, so a place in the list need not equal the sprite's
        // index in the set.
        if (name) m_Names.push_back(name);
    }
    Refresh();
}

void SpriteSetPanel::ShowEntry(ui::UIWidget* entry, const std::string* name)
{
    if (name) {
        entry->SetImage(0, *name);
        entry->SetClickCallback(ui::WidgetEventCallback(this, &SpriteSetPanel::OnEntry));
    } else {
        entry->SetImage(0, NO_IMAGE);
        entry->SetClickCallback(ui::WidgetEventCallback());
    }
}

void SpriteSetPanel::OnEntry(int, ui::UIWidget* widget)
{
    if (!widget) return;
    // The name the entry was given, also when its image could not be
    // loaded (the image slot would still name the entry's previous image).
    std::string name;
    // The entry's index plus the first entry gives the name: with m_FirstEntry at 6, the third
    // widget stands for m_Names[8].
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const size_t k = static_cast<size_t>(m_FirstEntry) + i;
        if (m_Entries[i] == widget && k < m_Names.size()) name = m_Names[k];
    }
    if (name.empty()) return;
    if (m_pBrush) m_pBrush->OnPick(name);
    m_CloseRequested = true;
}

}  // namespace editor
