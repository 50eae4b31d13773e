#include "gameflow/ui_popup_animations.h"

#include <cstdlib>

#include "script/scripthelper.h"
#include "ui/ui_movers.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace gameflow {

namespace {

// An XFade whose start alpha is not above this adds no fade.
const float NO_FADE = -1.0f;

std::string PickRandom(const std::vector<std::string>& names)
{
    if (names.empty()) return std::string();
    return names[static_cast<size_t>(std::rand()) % names.size()];
}

}  // namespace

UIPopupAnimations& UIPopupAnimations::Holder()
{
    static UIPopupAnimations s_Animations;
    return s_Animations;
}

UIPopupAnimations& UIPopupAnimations::Instance()
{
    UIPopupAnimations& animations = Holder();
    if (!animations.m_Read) animations.Load(FILE_NAME);
    return animations;
}

void UIPopupAnimations::Close()
{
    UIPopupAnimations& animations = Holder();
    animations.m_StartAnimations.clear();
    animations.m_EndAnimations.clear();
    animations.Unload();
    animations.m_Read = false;
}

UIPopupAnimations::~UIPopupAnimations()
{
    m_StartAnimations.clear();
    m_EndAnimations.clear();
}

void UIPopupAnimations::Load(const std::string& fileName)
{
    m_Read = true;
    m_StartAnimations.clear();
    m_EndAnimations.clear();
    // What the game does without the file.
    const char* const withoutNames = "popups open and close without animations";
    std::string error;
    if (!StateHolder::Load(fileName, &error)) {
        script::ReportPresentFileFault(fileName, "did not load: " + error, withoutNames);
        return;
    }
    const bool starts = ReadNames("StartAnimations", m_StartAnimations);
    const bool ends = ReadNames("EndAnimations", m_EndAnimations);
    if (script::ReadWithinBudget(GetState())) {
        // A file that runs but names no animation, or names one it does not
        // hold, leaves popups without the animations its maker meant.
        std::string missing, instead = withoutNames;
        if (!starts && !ends) {
            missing = "did not load: it holds no table StartAnimations or EndAnimations";
        } else {
            for (const auto* names : {&m_StartAnimations, &m_EndAnimations}) {
                const char* list = names == &m_StartAnimations ? "StartAnimations" : "EndAnimations";
                for (const std::string& name : *names) {
                    if (!missing.empty() || name.empty() || GetObject(name).IsTable()) continue;
                    missing = std::string("is not used whole: its ") + list + " names " + name +
                              ", which it holds no table of";
                    instead = "a popup that picks it opens or closes without an animation";
                }
            }
        }
        // Values of the wrong kind say more of what went wrong, when there are any.
        if (!missing.empty() && script::DescribeWrongKinds(GetState()).empty()) {
            LOG_MSG(util::MSG_ERROR) << fileName << " " << missing;
            script::ReportFileFault(fileName, missing, instead);
        }
        script::ReportWrongKinds(GetState(), fileName);
        return;
    }
    script::ReportFileFault(fileName, script::DescribeBudgetFault(GetState()), withoutNames);
    // Read past its budget the file fails as a malformed one does: no
    // names, and no state to play from.
    m_StartAnimations.clear();
    m_EndAnimations.clear();
    Unload();
}

bool UIPopupAnimations::ReadNames(const std::string& global, std::vector<std::string>& names)
{
    LuaPlus::LuaObject table = GetObject(global);
    if (!table.IsTable()) script::NoteWrongKind(table, "its " + global, "a table");
    // Every key is counted, so keys besides the array give empty names
    // rather than being skipped.
    const int count = table.IsTable() ? table.GetTableCount() : 0;
    for (int i = 1; i <= count; ++i) names.push_back(script::ToString(table.GetByIndex(i), ""));
    return table.IsTable();
}

std::string UIPopupAnimations::GetRandomStartAnimation() const { return PickRandom(m_StartAnimations); }

std::string UIPopupAnimations::GetRandomEndAnimation() const { return PickRandom(m_EndAnimations); }

bool UIPopupAnimations::Play(ui::UIWidget* widget, const std::string& name, float delay, bool hideAtEnd,
                             const ui::MoverFinishCallback& finishCallback)
{
    if (!widget || !IsLoaded() || name.empty()) return false;
    // Each play reads the file's data afresh, so it has a read budget of its
    // own: a long game's many plays never add up to one file's worth.
    GetState()->SetReadBudget(script::READ_BUDGET);
    LuaPlus::LuaObject animation = GetObject(name);
    if (!animation.IsTable()) return false;

    // Dropped, not just stopped: a stopped mover of the UI still takes its
    // last step, so the end of an interrupted hide would hide a popup shown
    // again, and a stopped move would jump the panel off the start of the
    // new animation.
    widget->DeleteMovers();
    // Each entry starts by default where the one before it ended.
    math::Vec2 current = widget->GetPosition();
    const int count = animation.GetTableCount();
    for (int i = 1; i <= count; ++i) {
        const LuaPlus::LuaObject entry = animation.GetByIndex(i);
        script::IsTableEntry(entry, name);
        const float duration = script::GetFloat(entry, "Duration", 1.0f);
        const math::Vec2 start = script::GetVec2(entry, "Pos", current);
        const math::Vec2 from = script::GetVec2(entry, "From", start);
        const math::Vec2 to = script::GetVec2(entry, "To", from);
        const std::string image = script::GetString(entry, "Anim", "");
        const math::Vec2 fade = script::GetVec2(entry, "XFade", math::Vec2(-2.0f, -2.0f));
        current = to;

        // A panel that slides in from off screen must not show at its
        // resting place for the frame before its first move.
        if (i == 1) widget->SetPosition(from);
        if (!image.empty()) AddUISetImage(widget, delay, image, "");
        if (fade.x > NO_FADE) AddUIXFade(widget, delay, duration, fade, "");
        ui::UIMover* move = AddUIMove(widget, delay, duration, math::Vec4(from.x, from.y, to.x, to.y), "");
        if (move && finishCallback.IsBound()) move->SetFinishCallback(finishCallback);
    }
    if (!script::ReadWithinBudget(GetState())) {
        // Past the budget the entries are a cut list: none of it plays.
        widget->DeleteMovers();
        return false;
    }
    // Each animation is read as it first plays.
    script::ReportWrongKinds(GetState(), GetState()->GetSourceName());
    if (hideAtEnd) AddUIHide(widget);
    return true;
}

}  // namespace gameflow
