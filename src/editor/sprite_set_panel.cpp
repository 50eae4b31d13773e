#include "editor/sprite_set_panel.h"

#include "editor/editor_brush.h"
#include "luaplus/luaplus.h"
#include "script/file_list.h"
#include "script/scripthelper.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace editor {

namespace {

// An entry's image " " releases the image without a message.
const char* const NO_IMAGE = " ";

void Bind(ui::UIWidget* widget, const ui::WidgetEventCallback& callback)
{
    if (widget) widget->SetClickCallback(callback);
}

}  // namespace

SpriteSetPanel::SpriteSetPanel(EditorBrush* brush, const std::string& title)
    : PickerPanel(brush, title, PANEL_NAME, PANEL_FILE)
{
    for (ui::UIWidget*& entry : m_Entries) entry = nullptr;
    if (m_pWidget) {
        ui::GetUIMan().PushPanelToFront(m_pWidget);
        Bind(m_pWidget->GetWidgetByName("ArrowUp"), ui::WidgetEventCallback(this, &SpriteSetPanel::OnArrowUp));
        Bind(m_pWidget->GetWidgetByName("ArrowDown"), ui::WidgetEventCallback(this, &SpriteSetPanel::OnArrowDown));
        Bind(m_pWidget->GetWidgetByName("Exit"), ui::WidgetEventCallback(this, &SpriteSetPanel::OnExit));
        for (int i = 0; i < ENTRY_COUNT; ++i) m_Entries[i] = m_pWidget->FindWidgetByFormat("Entry%i", i + 1);
    }
    Show(m_Shown);
}

SpriteSetPanel::~SpriteSetPanel()
{
    Hide();
    if (!m_pWidget) return;
    // The panel widget outlives this picker: no callback may point here.
    const ui::WidgetEventCallback none;
    Bind(m_pWidget->GetWidgetByName("ArrowUp"), none);
    Bind(m_pWidget->GetWidgetByName("ArrowDown"), none);
    Bind(m_pWidget->GetWidgetByName("Exit"), none);
    for (ui::UIWidget* entry : m_Entries) Bind(entry, none);
}

void SpriteSetPanel::Show(bool shown) { ShowWidget(shown); }

void SpriteSetPanel::ClearList() { m_Names.clear(); }

void SpriteSetPanel::Tick(float) { ServeClose(); }

void SpriteSetPanel::Scroll(int direction)
{
    StepFirstEntry(direction, SCROLL_STEP, static_cast<int>(m_Names.size()), ENTRY_COUNT);
    Refresh();
}

ui::UIWidget* SpriteSetPanel::GetEntry(int index) const
{
    return index >= 0 && index < ENTRY_COUNT ? m_Entries[index] : nullptr;
}

void SpriteSetPanel::AddSpriteSetFile(const std::string& file, bool clearFirst)
{
    if (clearFirst) ClearList();
    LuaPlus::LuaState* state = script::CreateState();
    if (state && script::LoadScriptFile(state, file)) {
        LuaPlus::LuaObject sprites = script::GetGlobal(state, "Sprites");
        if (sprites.IsTable()) {
            const int count = sprites.GetTableCount();
            for (int i = 1; i <= count; ++i) m_Names.push_back(script::GetString(sprites.GetByIndex(i), "Name", ""));
        }
    } else {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Script from " << file << "!";
    }
    if (state) LuaPlus::LuaState::Destroy(state);
    Refresh();
}

void SpriteSetPanel::AddFiles(const std::string& pattern, bool clearFirst)
{
    if (clearFirst) ClearList();
    script::FileList files;
    files.Build(pattern);
    for (int i = 0; i < files.GetFileC(); ++i) m_Names.push_back(files.GetFileName(i));
    Refresh();
}

void SpriteSetPanel::AddAllSprites()
{
    ClearList();
    ui::SpriteSet& set = ui::SpriteSet::Instance();
    for (int i = 0; i < set.GetSpriteC(); ++i) {
        const char* name = set.GetSpriteName(i);
        if (name) m_Names.push_back(name);
    }
    Refresh();
}

void SpriteSetPanel::Refresh()
{
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        ui::UIWidget* entry = m_Entries[i];
        if (!entry) continue;
        const size_t k = static_cast<size_t>(m_FirstEntry + i);
        if (k < m_Names.size()) {
            entry->SetImage(0, m_Names[k]);
            entry->SetClickCallback(ui::WidgetEventCallback(this, &SpriteSetPanel::OnEntry));
        } else {
            entry->SetImage(0, NO_IMAGE);
            entry->SetClickCallback(ui::WidgetEventCallback());
        }
    }
}

void SpriteSetPanel::OnArrowUp(int, ui::UIWidget*) { Scroll(-1); }

void SpriteSetPanel::OnArrowDown(int, ui::UIWidget*) { Scroll(1); }

void SpriteSetPanel::OnExit(int, ui::UIWidget*) { Hide(); }

void SpriteSetPanel::OnEntry(int, ui::UIWidget* widget)
{
    if (!widget) return;
    // The name the entry was given, also when its image could not be
    // loaded (the image slot would still name the entry's previous image).
    std::string name;
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        const size_t k = static_cast<size_t>(m_FirstEntry + i);
        if (m_Entries[i] == widget && k < m_Names.size()) name = m_Names[k];
    }
    if (name.empty()) return;
    if (m_pBrush) m_pBrush->OnPick(name);
    m_CloseRequested = true;
}

}  // namespace editor
