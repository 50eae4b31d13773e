#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gameflow/game_transition.h"
#include "math/vector.h"
#include "num/named_set.h"
#include "ui/ui_sprite.h"
#include "ui/widget_ref.h"

namespace ui {
class UIWidget;
}

namespace gameflow {

// Runs screen transitions: a run covers the screen with an out transition,
// requests the target state once it is covered, and uncovers it with an in
// transition of the same kind, keeping the UI's input off meanwhile. The
// kinds are made by creators registered by name (letter case ignored).
class TransitionManager {
public:
    typedef GameTransition* (*CreateFunction)(const std::string& name);

    struct TransitionCreator {
        std::string m_Name;
        CreateFunction m_pCreate = nullptr;
    };
    // A widget whose click starts a run to a state. The second text is kept
    // for the game; the run does not use it.
    struct WidgetTransition {
        std::string m_TargetState;
        std::string m_SecondText;
        ui::WidgetRef m_pWidget;
        TransitionCallback m_ClickCallback;
        TransitionCallback m_TransitionCallback;
    };

    // Registers the seven kinds: "xwipe", "circle", "grid", "roll", "iris",
    // "fade" and "fadewhite".
    TransitionManager();
    ~TransitionManager();

    // False, with a warning, when the name is taken.
    bool AddCreator(const std::string& name, CreateFunction create);
    void RemoveCreator(const std::string& name);
    // Both transitions of a kind, or both null with a warning when the kind
    // is not registered; an empty kind draws one at random.
    void Create(const std::string& kind, GameTransition*& out, GameTransition*& in);

    // Ends a running run at once (its script and callback do not run) and
    // starts one of the kind. A start made while a transition updates (from
    // its script or callback) takes effect when Update returns.
    void Start(const std::string& kind, const std::string& targetState, const std::string& script,
               const TransitionCallback& callback);
    void Update(float dt);
    void Render();
    bool IsRunning() const { return m_pOutTransition || m_pInTransition; }
    // Binds the transition image on stage 0, or no texture while there is none.
    void BindImage();

    // A click on the widget calls the click callback (with no transition)
    // and starts a run of a random kind to the target state, whose out
    // transition calls the transition callback. False, with an error, for a
    // widget registered already; a null widget registers nothing.
    bool RegisterWidgetTransition(ui::UIWidget* widget, const std::string& targetState, const std::string& secondText,
                                  const TransitionCallback& clickCallback,
                                  const TransitionCallback& transitionCallback);
    // The click callback given to registered widgets.
    void OnWidgetClicked(int event, ui::UIWidget* widget);
    // Forgets the widget's registration; for a widget about to be deleted.
    void UnregisterWidget(ui::UIWidget* widget);
    const std::vector<WidgetTransition>& GetWidgetTransitions() const { return m_WidgetTransitions; }

    void ClearOutTransition();
    void ClearInTransition();

    GameTransition* GetOutTransition() const { return m_pOutTransition; }
    GameTransition* GetInTransition() const { return m_pInTransition; }
    const std::string& GetTargetState() const { return m_TargetState; }
    const num::NamedSet<TransitionCreator*>& GetCreators() const { return m_Creators; }
    uint8_t GetRed() const { return m_Red; }
    uint8_t GetGreen() const { return m_Green; }
    uint8_t GetBlue() const { return m_Blue; }
    ui::UISprite& GetImage() { return m_Image; }
    const math::Vec2& GetUV0() const { return m_UV0; }
    const math::Vec2& GetUV1() const { return m_UV1; }
    void SetUV(const math::Vec2& uv0, const math::Vec2& uv1)
    {
        m_UV0 = uv0;
        m_UV1 = uv1;
    }

private:
    TransitionManager(const TransitionManager&) = delete;
    TransitionManager& operator=(const TransitionManager&) = delete;

    struct PendingStart {
        std::string m_Kind;
        std::string m_TargetState;
        std::string m_Script;
        TransitionCallback m_Callback;
    };
    void StartNow(const PendingStart& start);

    uint8_t m_Red = 0;
    uint8_t m_Green = 0;
    uint8_t m_Blue = 0;
    num::NamedSet<TransitionCreator*> m_Creators;
    GameTransition* m_pOutTransition = nullptr;
    GameTransition* m_pInTransition = nullptr;
    std::string m_TargetState;
    std::vector<WidgetTransition> m_WidgetTransitions;
    ui::UISprite m_Image;
    math::Vec2 m_UV0;
    math::Vec2 m_UV1;
    // Set while a transition's Update runs; starts made meanwhile wait in
    // m_PendingStarts.
    bool m_Updating = false;
    std::vector<PendingStart> m_PendingStarts;
};

}  // namespace gameflow
