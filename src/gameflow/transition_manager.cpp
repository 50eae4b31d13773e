/*
 * Runs a screen change as two halves of one kind: the out transition covers the screen, the target
 * state is requested from GameFlowManager, and the in transition uncovers it. Update drives the
 * out half while there is one, then the in half, and keeps UI input off until the in half is done.
 * The halves come from named creator functions. Starts asked for while a half is updating wait in
 * m_PendingStarts until that update is over. A registered widget starts a transition to its target
 * state when clicked.
 */
#include "gameflow/transition_manager.h"

#include <cstdlib>

#include "gameflow/game_flow_manager.h"
#include "gameflow/transition_kinds.h"
#include "graphics/graphics_util.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace gameflow {

TransitionManager::TransitionManager() : m_Creators(true, true)
{
    AddCreator("xwipe", &GameTransitionXWipe::Create);
    AddCreator("circle", &GameTransitionCircle::Create);
    AddCreator("grid", &GameTransitionGrid::Create);
    AddCreator("roll", &GameTransitionRoll::Create);
    AddCreator("iris", &GameTransitionIris::Create);
    AddCreator("fade", &GameTransitionFade::Create);
    AddCreator("fadewhite", &GameTransitionFadeWhite::Create);
}

TransitionManager::~TransitionManager()
{
    ClearOutTransition();
    ClearInTransition();
    m_Creators.ClearSet();
}

bool TransitionManager::AddCreator(const std::string& name, CreateFunction create)
{
    if (m_Creators.ElementExists(name)) {
        LOG_MSG(util::MSG_WARNING) << "already created a transition " << name;
        return false;
    }
    TransitionCreator* creator = new TransitionCreator;
    creator->m_Name = name;
    creator->m_pCreate = create;
    // Ownership passes to the set only when it accepts the creator; a refused one is deleted here.
    if (!m_Creators.AddElement(name, creator)) {
        delete creator;
        return false;
    }
    return true;
}

void TransitionManager::RemoveCreator(const std::string& name) { m_Creators.RemoveElement(name, true); }

void TransitionManager::Create(const std::string& kind, GameTransition*& out, GameTransition*& in)
{
    // Both are nulled first, so the early return leaves no stale pointer. The old values are
    // overwritten without being deleted, so the caller has to clear its transitions before the
    // call, as StartNow does.
    out = nullptr;
    in = nullptr;
    TransitionCreator* creator = nullptr;
    if (kind.empty()) {
        // With every kind removed there is nothing to draw from.
        const int count = m_Creators.GetElementCount();
        // With the seven kinds added by the constructor, a rand() of 23 picks index 23 % 7 = 2.
        if (count > 0) creator = m_Creators.GetElementByIndex(std::rand() % count);
    } else {
        creator = m_Creators.GetElement(kind);
    }
    if (!creator || !creator->m_pCreate) {
        LOG_MSG(util::MSG_WARNING) << "Couldn't find transition " << kind;
        return;
    }
    // The halves are named after the requested text, so a random pick leaves them with an empty
    // name.
    out = creator->m_pCreate(kind);
    in = creator->m_pCreate(kind);
    if (!out || !in) {
        // Deleting null does nothing, so this frees whichever half was made.
        delete out;
        delete in;
        out = in = nullptr;
        LOG_MSG(util::MSG_WARNING) << "Couldn't find transition " << kind;
        return;
    }
    in->SetReversed(true);
    for (GameTransition* transition : {out, in}) {
        transition->SetManager(this);
        transition->SetColor(m_Red, m_Green, m_Blue);
    }
}

void TransitionManager::Start(const std::string& kind, const std::string& targetState, const std::string& script,
                              const TransitionCallback& callback)
{
    PendingStart start{kind, targetState, script, callback};
    // The updating transition is still on the stack: deleting it now would
    // pull it from under its own script or callback.
    if (m_Updating) {
        m_PendingStarts.push_back(start);
        return;
    }
    StartNow(start);
}

void TransitionManager::StartNow(const PendingStart& start)
{
    // Taken before the clears, because it has to tell about the old run.
    const bool wasRunning = IsRunning();
    ClearOutTransition();
    ClearInTransition();
    Create(start.m_Kind, m_pOutTransition, m_pInTransition);
    if (m_pOutTransition) {
        // Only the out half gets the script and callback, so they run once, with the screen
        // covered and before the target state is requested.
        m_pOutTransition->SetScript(start.m_Script);
        m_pOutTransition->SetCallback(start.m_Callback);
    } else if (wasRunning) {
        // The run that switched the input off is gone and no in transition
        // will switch it on again.
        ui::GetUIMan().EnableInput(true);
    }
    m_TargetState = start.m_TargetState;
}

void TransitionManager::Update(float dt)
{
    m_Image.Tick(dt);
    if (m_pOutTransition) {
        // Repeated in each update, so input that a script or state switches on during the run goes
        // off again at the next one.
        ui::GetUIMan().EnableInput(false);
        m_Updating = true;
        m_pOutTransition->Update(dt);
        m_Updating = false;
        if (m_pOutTransition->IsFinished()) {
            ClearOutTransition();
            // With the out half deleted, Render already draws the in half at progress 0, which is
            // a full cover, so the change of state stays hidden. The in half's clock starts only
            // with the next update.
            if (!m_TargetState.empty()) GameFlowManager::Instance().GoState(m_TargetState, 0.0f);
        }
    } else if (m_pInTransition) {
        ui::GetUIMan().EnableInput(false);
        m_Updating = true;
        m_pInTransition->Update(dt);
        m_Updating = false;
        if (m_pInTransition->IsFinished()) {
            ClearInTransition();
            ui::GetUIMan().EnableInput(true);
        }
    }
    // Starts made by the scripts and callbacks above, in their order, as if
    // made right after this update.
    std::vector<PendingStart> starts;
    // The swap empties the queue before the starts run. Each StartNow clears the halves of the one
    // before it, so of several queued starts only the last keeps its transitions, and the scripts
    // of the earlier ones do not run.
    starts.swap(m_PendingStarts);
    for (const PendingStart& start : starts) StartNow(start);
}

void TransitionManager::Render()
{
    // Both halves exist while the screen is being covered, so the out half has to be tried first.
    GameTransition* transition = m_pOutTransition ? m_pOutTransition : m_pInTransition;
    if (!transition) return;
    if (Graphics* graphics = Graphics::Instance()) graphics->SetDefaultRenderStates();
    transition->Render();
}

void TransitionManager::BindImage()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return;
    m_Image.Tick(0.0f);
    // Until the image is loaded stage 0 is unbound, so the cover shows in its plain colour and not
    // with a texture left from an earlier draw.
    if (m_Image.IsLoaded())
        m_Image.BindTexture();
    else
        graphics->SetTexture(0, nullptr);
}

bool TransitionManager::RegisterWidgetTransition(ui::UIWidget* widget, const std::string& targetState,
                                                 const std::string& secondText,
                                                 const TransitionCallback& clickCallback,
                                                 const TransitionCallback& transitionCallback)
{
    if (!widget) return false;
    // One entry per widget, since OnWidgetClicked and UnregisterWidget both stop at the first
    // match.
    for (const WidgetTransition& registered : m_WidgetTransitions) {
        if (registered.m_pWidget == widget) {
            LOG_MSG(util::MSG_ERROR) << "There's already a transition state registered for " << widget->GetName();
            return false;
        }
    }
    WidgetTransition registration;
    registration.m_TargetState = targetState;
    registration.m_SecondText = secondText;
    // Later calls use this pointer only as a key to compare. An entry left behind by a deleted
    // widget would make a new one at the same address count as registered, so UnregisterWidget has
    // to drop it.
    registration.m_pWidget = widget;
    registration.m_ClickCallback = clickCallback;
    registration.m_TransitionCallback = transitionCallback;
    m_WidgetTransitions.push_back(registration);
    // The widget's click now comes here; the caller's own click callback is kept in the entry and
    // called from OnWidgetClicked.
    widget->SetClickCallback(ui::WidgetEventCallback(this, &TransitionManager::OnWidgetClicked));
    return true;
}

void TransitionManager::OnWidgetClicked(int, ui::UIWidget* widget)
{
    for (const WidgetTransition& registered : m_WidgetTransitions) {
        if (registered.m_pWidget != widget) continue;
        // A copy: the click callback may register further widgets.
        const WidgetTransition registration = registered;
        // Runs before the transition starts, and gets null because no transition has ended.
        if (registration.m_ClickCallback.IsBound()) registration.m_ClickCallback(nullptr);
        GameFlowManager::Instance().StartTransition("", registration.m_TargetState, "",
                                                    registration.m_TransitionCallback);
        // The loop must not go on: the click callback may have added or removed entries, which
        // invalidates its iterators.
        return;
    }
}

void TransitionManager::UnregisterWidget(ui::UIWidget* widget)
{
    for (size_t i = 0; i < m_WidgetTransitions.size(); ++i) {
        if (m_WidgetTransitions[i].m_pWidget == widget) {
            m_WidgetTransitions.erase(m_WidgetTransitions.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void TransitionManager::ClearOutTransition()
{
    delete m_pOutTransition;
    // Nulled at once, since Update and Render take a non-null pointer for a half that still runs.
    m_pOutTransition = nullptr;
}

void TransitionManager::ClearInTransition()
{
    delete m_pInTransition;
    m_pInTransition = nullptr;
}

}  // namespace gameflow
