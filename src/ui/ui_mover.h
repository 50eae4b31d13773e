#pragma once
// A timed effect on one widget. Every widget keeps a queue of movers and runs
// only the first; the next starts once the first is gone, so effects added to
// one widget play one after another. The kinds derive from this base.
#include <string>

#include "math/counter.h"
#include "util/delegate.h"

struct lua_State;

namespace ui {

class UIWidget;
class UIMover;

// Called with the mover when it finishes.
typedef Delegate<void(UIMover*)> MoverFinishCallback;

class UIMover {
public:
    // The class "UIMover" (no constructor, no members) and the global mover
    // functions, each returning nothing to the script (ui_mover_lua.cpp).
    static void RegisterLua(lua_State* L);
    // The particle kinds live with the particles, above the UI: their script
    // functions join RegisterLua through this builder, in their place among
    // the others. Null (the default) leaves them out.
    typedef void (*LuaBuilder)(lua_State* L);
    static void SetParticleLuaBuilder(LuaBuilder builder);

    // A duration of 0 or below makes the mover instant: it finishes on its
    // first tick after the delay without an update.
    UIMover(UIWidget* widget, float delay, float duration, bool removeWhenDone);
    virtual ~UIMover();
    UIMover(const UIMover&) = delete;
    UIMover& operator=(const UIMover&) = delete;

    // One widget tick while the mover is first in its queue and not finished.
    virtual void Tick(float dt);
    virtual void PreRender() {}
    virtual void PostRender() {}
    // The end of the effect: marks the mover finished (when it removes itself),
    // then runs the finish script and then the callback.
    virtual void OnFinish();
    // The effect's step.
    virtual void Update(float dt) = 0;

    // The duration counts as run out; the widget calls it on a mover that
    // just finished and ClearMovers on every queued one.
    void Stop();
    void SetFinishCallback(const MoverFinishCallback& callback) { m_FinishCallback = callback; }
    void SetFinishScript(const std::string& script) { m_FinishScript = script; }
    const std::string& GetFinishScript() const { return m_FinishScript; }

    bool IsFinished() const { return m_Finished; }
    // True while the finish script or the finish callback runs.
    bool IsInScript() const { return m_InScript; }
    bool IsStopped() const { return m_Stopped; }
    bool IsInstant() const { return m_Instant; }
    bool DrawsText() const { return m_DrawText; }
    bool DrawsImage() const { return m_DrawImage; }
    float GetProgress() const { return m_Duration.GetProgress(); }
    UIWidget* GetWidget() const { return m_pWidget; }

protected:
    UIWidget* m_pWidget;
    std::string m_FinishScript;
    math::Counter m_Duration;
    math::Counter m_Delay;
    bool m_RemoveWhenDone;
    bool m_Stopped = false;
    bool m_Instant;
    bool m_Finished = false;
    bool m_InScript = false;
    MoverFinishCallback m_FinishCallback;
    bool m_DrawText = true;
    bool m_DrawImage = true;
};

}  // namespace ui
