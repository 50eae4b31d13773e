#include "ui/ui_flashwidget.h"

#include <cstdlib>

#include "flash/flash_movie.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"

namespace ui {

namespace {

// Saved panels hold "Looping" as the text "1" or "0"; hand-written ones may
// hold a number or a boolean. All three read back as written.
bool ReadLooping(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject field = script::GetField(table, "Looping");
    if (field.Type() == LUA_TSTRING) return std::atoi(field.GetString()) != 0;
    return ReadFlag(table, "Looping", false);
}

}  // namespace

UIFlashWidget::UIFlashWidget(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_FLASH;
    GetUIMan().SetFlashUsed();
    GetUIMan().InitFlash();
}

UIFlashWidget::~UIFlashWidget() { delete m_pMovie; }

bool UIFlashWidget::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIFlashWidget::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const std::string file = script::GetString(table, "FlashMovie", "");
    const bool looping = ReadLooping(table);
    SetFlashClip(file);
    SetLoop(looping);
    return true;
}

void UIFlashWidget::SetFlashClip(const std::string& name)
{
    if (m_pMovie && m_pMovie->GetFileName() == name) {
        m_pMovie->Restart();
        return;
    }
    delete m_pMovie;
    m_pMovie = nullptr;
    if (name.empty()) return;
    m_pMovie = new flash::FlashMovie;
    // A file the player cannot play leaves a movie without an instance,
    // which neither advances nor draws; Load has logged why.
    m_pMovie->Load(name);
}

void UIFlashWidget::Reset()
{
    if (m_pMovie) m_pMovie->Restart();
}

void UIFlashWidget::SetLoop(bool looping)
{
    if (m_pMovie) m_pMovie->SetLooping(looping);
}

bool UIFlashWidget::IsLooping() const { return m_pMovie && m_pMovie->IsLooping(); }

bool UIFlashWidget::IsPaused() const { return m_pMovie && m_pMovie->IsPaused(); }

void UIFlashWidget::PauseClip(bool paused)
{
    if (m_pMovie) m_pMovie->SetPaused(paused);
}

// Inside an inactive or hidden tree nothing runs, not even the base tick.
bool UIFlashWidget::Tick(float dt)
{
    if (!IsActive()) return false;
    UIWidget::Tick(dt);
    if (m_pMovie) m_pMovie->Update(dt);
    return true;
}

bool UIFlashWidget::Render(bool force)
{
    if (!force && (!m_IsVisible || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    if (m_pMovie) m_pMovie->Render(m_Pos, m_Size);
    if (m_pUIMan) m_pUIMan->CountRenderedWidget();
    kinds::OfferToChildren(*this, [](UIWidget& child) {
        child.Render(false);
        return false;
    });
    return true;
}

// The old player went with the device; its movie cannot draw through the new
// one. The movie starts over with a new movie's flags.
void UIFlashWidget::OnDeviceReset()
{
    if (m_pMovie) {
        const std::string name = m_pMovie->GetFileName();
        delete m_pMovie;
        m_pMovie = nullptr;
        SetFlashClip(name);
    }
    UIWidget::OnDeviceReset();
}

UIWidget* UIFlashWidget::Clone()
{
    UIFlashWidget* clone = new UIFlashWidget(m_pParent, MakeCloneName());
    CopyFrom(clone);
    return clone;
}

bool UIFlashWidget::SaveProperties(script::WriteLua& writer)
{
    if (!m_pMovie) return true;
    writer.WriteString("FlashMovie", m_pMovie->GetFileName());
    writer.WriteString("Looping", m_pMovie->IsLooping() ? "1" : "0");
    return true;
}

}  // namespace ui
