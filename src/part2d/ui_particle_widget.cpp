#include "part2d/ui_particle_widget.h"

#include "luaplus/luaplus.h"
#include "num/random.h"
#include "part2d/particle_system.h"
#include "part2d/ui_part_movers.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_manager.h"
#include "util/log.h"

namespace ui {

namespace {
UIWidget* MakePart2DWidget(UIWidget* parent) { return new UIPart2DWidget(parent, ""); }
}  // namespace

void UIPart2DWidget::AddToUIManager()
{
    GetUIMan().AddWidgetKind("part2d", &MakePart2DWidget, &UIPart2DWidget::RegisterLua);
    UIMover::SetParticleLuaBuilder(&part2d::RegisterPartMoversLua);
}

UIPart2DWidget::UIPart2DWidget(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_PART2D;
}

UIPart2DWidget::~UIPart2DWidget() { delete m_pSystem; }

bool UIPart2DWidget::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIPart2DWidget::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const std::string file = script::GetString(table, "Partsys", "");
    m_ForceOnTop = ReadFlag(table, "ForceOnTop", false);
    SetPartFile(file);
    return true;
}

void UIPart2DWidget::SetPartFile(const std::string& name)
{
    // Only a file that loaded is kept: one that failed may be there now
    // (written by the editor, unpacked late), so its name is tried again.
    if (m_pSystem && m_Loaded && m_pSystem->GetFileName() == name) {
        LOG_MSG(util::MSG_WARNING) << "Trying to re-set the file. Reset instead?";
        return;
    }
    delete m_pSystem;
    m_pSystem = nullptr;
    m_Loaded = false;
    if (name.empty()) return;
    // A file that does not load still leaves a system, without groups but
    // with the name, so a saved panel still names the file; the loader has
    // said why.
    m_pSystem = new part2d::Part2D();
    m_Loaded = m_pSystem->Load(name);
}

void UIPart2DWidget::SavePartFile(const std::string& name)
{
    // Written, the file holds this system as a load of it would.
    if (m_pSystem && m_pSystem->Save(name)) m_Loaded = true;
}

math::Vec2 UIPart2DWidget::RandomPoint() const
{
    return num::RandomGenerator::Instance().RandomVec2(m_Pos, m_Pos + m_Size);
}

void UIPart2DWidget::TriggerParticles(int count)
{
    if (!m_pSystem) return;
    for (int i = 0; i < count; ++i) m_pSystem->SpawnParticle(RandomPoint());
}

void UIPart2DWidget::ClearParticles()
{
    if (!m_pSystem) return;
    for (int g = 0; g < m_pSystem->GroupC(); ++g) m_pSystem->GetGroup(static_cast<unsigned>(g))->ClearParticles();
}

// The system runs on while the widget is hidden: the base tick's answer is
// not asked.
bool UIPart2DWidget::Tick(float dt)
{
    UIWidget::Tick(dt);
    if (m_pSystem && !m_Paused) {
        m_pSystem->SetPosition(m_Pos);
        for (int g = 0; g < m_pSystem->GroupC(); ++g) {
            part2d::PartGroup* group = m_pSystem->GetGroup(static_cast<unsigned>(g));
            // A long frame gives several births, each at its own point. A
            // timer too large for its period to count it down would never
            // stop firing; it ends the births of this frame.
            float d = dt;
            bool first = true;
            float last = 0.0f;
            while (group->UpdateGenTimer(d)) {
                group->SpawnParticle(RandomPoint());
                const float now = group->GetGenTimer();
                if (!first && !(now < last)) break;
                first = false;
                last = now;
                d = 0.0f;
            }
        }
    }
    if (m_pSystem) m_pSystem->Tick(dt);
    return true;
}

void UIPart2DWidget::RenderSystem()
{
    if (m_pSystem && GetUIMan().GetCamera())
        m_pSystem->Render(math::Vec2(0.0f, 0.0f), 1.0f, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f));
}

// Neither the images, the skin, the text nor the movers' drawing: only the
// system and the children.
bool UIPart2DWidget::Render(bool)
{
    if (!m_IsVisible || !m_IsActive) return false;
    if (!m_ForceOnTop) RenderSystem();
    if (m_pUIMan) m_pUIMan->CountRenderedWidget();
    WidgetList children;
    GetListedChildren(children);
    for (UIWidget* child : children)
        if (IsChildListed(child)) child->Render(false);
    return true;
}

void UIPart2DWidget::RenderOverlay()
{
    if (!m_ForceOnTop || !m_IsVisible || !m_IsActive) return;
    RenderSystem();
    UIWidget::RenderOverlay();
}

UIWidget* UIPart2DWidget::Clone()
{
    UIPart2DWidget* clone = new UIPart2DWidget(m_pParent, MakeCloneName());
    CopyFrom(clone);
    return clone;
}

bool UIPart2DWidget::SaveProperties(script::WriteLua& writer)
{
    if (m_pSystem) writer.WriteString("Partsys", m_pSystem->GetFileName());
    // The flag also decides the children's overlay pass, system or not.
    if (m_pSystem || m_ForceOnTop) writer.WriteInt("ForceOnTop", m_ForceOnTop ? 1 : 0);
    return true;
}

}  // namespace ui
