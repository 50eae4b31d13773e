#include "ui/ui_moviewidget.h"

#include "graphics/avi.h"
#include "graphics/graphics_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"
#include "util/log.h"

namespace ui {

UIMovieWidget::UIMovieWidget(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_MOVIE;
}

UIMovieWidget::~UIMovieWidget() { ReleaseClip(); }

// The device keeps every clip it made in its list; only it may delete one.
void UIMovieWidget::ReleaseClip()
{
    if (!m_pMovie) return;
    if (Graphics* graphics = Graphics::Instance()) graphics->DeleteMovie(m_pMovie);
    m_pMovie = nullptr;
}

bool UIMovieWidget::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIMovieWidget::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const std::string clip = script::GetString(table, "Clip", "");
    const bool looping = ReadFlag(table, "Looping", true);
    SetClip(clip);
    SetLoop(looping);
    return true;
}

void UIMovieWidget::SetClip(const std::string& name)
{
    if (m_pMovie && m_pMovie->GetName() == name) {
        LOG_MSG(util::MSG_WARNING) << "Trying to re-set the file. Reset instead?";
        Reset();
        return;
    }
    ReleaseClip();
    m_ClipName = name;
    // A new clip loops.
    m_Looping = true;
    if (name.empty()) return;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) {
        LOG_MSG(util::MSG_ERROR) << "Unable to play " << name << ": no graphics device";
        return;
    }
    // A file that does not open still gives a clip, which never advances.
    m_pMovie = graphics->CreateMovie(name);
}

void UIMovieWidget::Reset()
{
    if (m_pMovie) m_pMovie->Restart();
}

void UIMovieWidget::SetLoop(bool looping)
{
    m_Looping = looping;
    if (m_pMovie) m_pMovie->SetLooping(looping);
}

bool UIMovieWidget::IsLooping() const { return m_pMovie && m_pMovie->IsLooping(); }

bool UIMovieWidget::IsPaused() const { return m_pMovie && m_pMovie->IsPaused(); }

void UIMovieWidget::PauseClip(bool paused)
{
    if (m_pMovie) m_pMovie->SetPaused(paused);
}

// The clip runs on while the widget is hidden: the base tick's answer is not
// asked. Its end is no event.
bool UIMovieWidget::Tick(float dt)
{
    UIWidget::Tick(dt);
    if (m_pMovie) m_pMovie->Update();
    return true;
}

bool UIMovieWidget::Render(bool force)
{
    if (!force && (!m_IsVisible || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    Graphics* graphics = Graphics::Instance();
    // A clip whose file failed binds no texture; drawing it would show
    // whatever stage 0 held from the draw before.
    if (m_pMovie && m_pMovie->IsReady() && graphics) {
        // The UVs are the picture's: its texture may be padded past it.
        const math::Vec2 uv1 = m_pMovie->TextureUV(m_UV1), uv2 = m_pMovie->TextureUV(m_UV2);
        ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
        const unsigned count = GraphicsUtil::BuildQuad(m_Pos, m_Size, uv1, uv2, m_Color, vertices);
        m_pMovie->SetTexture(0);
        graphics->DrawArray(vertices, count, Graphics::PRIM_TRIANGLELIST);
    }
    if (m_pUIMan) m_pUIMan->CountRenderedWidget();
    kinds::OfferToChildren(*this, [](UIWidget& child) {
        child.Render(false);
        return false;
    });
    return true;
}

// The device restores the clip's texture itself.
void UIMovieWidget::OnDeviceReset() { UIWidget::OnDeviceReset(); }

UIWidget* UIMovieWidget::Clone()
{
    UIMovieWidget* clone = new UIMovieWidget(m_pParent, MakeCloneName());
    CopyFrom(clone);
    return clone;
}

bool UIMovieWidget::SaveProperties(script::WriteLua& writer)
{
    // Without a clip name neither key: the loop flag belongs to a clip.
    if (m_ClipName.empty()) return true;
    writer.WriteString("Clip", m_ClipName);
    writer.WriteInt("Looping", (m_pMovie ? m_pMovie->IsLooping() : m_Looping) ? 1 : 0);
    return true;
}

}  // namespace ui
