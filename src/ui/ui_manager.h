#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "math/counter.h"
#include "math/vector.h"
#include "ui/ui_sprite.h"

namespace flash {
class FlashDriver;
}
namespace camera {
class AbstractCamera;
}
namespace LuaPlus {
class LuaObject;
}
struct lua_State;

namespace ui {

class UIWidget;
class UIText;

// The one owner of the user interface: the panels loaded from ".ui" files
// (drawn from the first to the last, offered input from the last to the
// first), the tips panel, the focus, key-navigation focus, edited text,
// dragged widget and open drop-down. It ticks and draws the panels once a
// frame, routes keyboard and mouse input to them, shows tooltips, carries the
// UI-wide settings and forwards language, font and device changes to every
// widget.
//
// Event scripts run in the middle of the manager's walks and may remove or
// reload panels, delete widgets or rename them. Every walk therefore runs
// over a copy of the panel list, skips panels that left the list meanwhile,
// and deleted panels and widgets wait until the end of the frame
// (UIWidget::DeleteLater).
class UIManager : public input::KeyboardListener, public input::MouseListener {
public:
    typedef void (*LoadingCallback)(void* pUser);

    UIManager();
    ~UIManager() override;
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // "UIManager" and "GetUIMan" with every widget class and the movers.
    static void RegisterLua(lua_State* L);

    // Panels (ui_manager_panels.cpp). A widget table nested deeper than
    // this (the panel's own table is level 1) is refused with a log line,
    // and so is a table that is already being loaded higher up: a panel
    // file can hold a table that contains itself. The rest of the panel
    // loads. Panels loaded by on_load scripts count from the level that
    // loads them.
    static constexpr int MAX_PANEL_DEPTH = 64;
    // One table may stand for several children, so a few lines can describe
    // a tree of billions of widgets; a load makes at most this many (panels
    // loaded by on_load scripts share the budget of the load they run in).
    // Widgets past it are refused, with one log line for the load.
    static constexpr int MAX_PANEL_WIDGETS = 20000;
    UIWidget* AddPanel(const std::string& file);
    UIWidget* CreateWidget(UIWidget* parent, const LuaPlus::LuaObject& table);
    UIWidget* CreateWidgetOfType(UIWidget* parent, const std::string& type);
    // Kinds that live above the UI (the biped widget sits with the bones)
    // join the factory and the script registration here, at start-up: the
    // maker builds the kind for its "Type" (letter case ignored) and the
    // builder registers its script class, after the UI's own widget classes
    // and before "UIManager". The same type again replaces the entry.
    typedef UIWidget* (*WidgetMaker)(UIWidget* parent);
    typedef void (*LuaBuilder)(lua_State* L);
    void AddWidgetKind(const std::string& type, WidgetMaker maker, LuaBuilder builder);
    // True once the widget's tree stands whole in the file; false (logged,
    // the previous file kept) when there is no widget or it cannot be written.
    bool SavePanel(UIWidget* widget, const std::string& file);
    void AddPanelWidget(UIWidget* widget);
    UIWidget* CreatePanel(const std::string& name);
    bool HasPanel(const UIWidget* widget) const;
    UIWidget* GetPanel(const std::string& name) const;
    UIWidget* GetWidget(const std::string& name) const;
    bool RemovePanel(UIWidget* widget, bool deleteIt);
    bool DeleteWidget(UIWidget* widget);
    void ClearPanels();
    // A panel added or pushed to the front lands at the top, but never
    // above a modal panel that shows: it goes directly beneath the lowest
    // of those, so a popup on the screen stays over whatever comes after it
    // and keeps its clicks. A modal panel pushed to the front goes to the
    // very top.
    void PushPanelToFront(UIWidget* widget);
    void PushPanelToBack(UIWidget* widget);
    // Modal panels: the popups and the dimming behind them. A panel stays
    // modal until it is unmarked or dies; a hidden one holds nothing down.
    void SetPanelModal(UIWidget* panel, bool modal);
    bool IsPanelModal(const UIWidget* panel) const;
    // Reloads the shown panels. Asked for again while it runs (by an on_load
    // of a reloaded panel), it is folded into the reload under way.
    void RefreshActive();
    void HideAllPanels();
    void UnloadTextures();
    bool HasActiveAnimation() const;
    const std::vector<UIWidget*>& GetPanels() const { return m_Panels; }
    UIWidget* GetTipsPanel() const { return m_pTipsPanel; }

    // A widget that dies clears every pointer of the manager that names it.
    void ForgetWidget(UIWidget* widget);
    // A widget a script took out of its parent's list without deleting it
    // (DeleteChild with the flag off) has no other owner: the manager keeps
    // it until it is listed again, deleted or taken out by engine code
    // (DropDetached), and deletes it at Shutdown if it is still out then.
    void AdoptDetached(UIWidget* widget);
    void DropDetached(UIWidget* widget);

    // Where no frame runs (the command-line tool), nothing would ever destroy
    // the widgets scripts delete. With this set, a script's call that
    // deletes widgets (DeleteChild, RefreshActive, AddPanel replacing the
    // tips panel) destroys them as it returns to the script, unless engine
    // code that runs scripts is under way (util::FrameScope); the script's
    // handles to them then raise the error they raise in a game after the
    // frame.
    void SetDestroyOnReturn(bool destroy) { m_DestroyOnReturn = destroy; }
    bool IsDestroyOnReturn() const { return m_DestroyOnReturn; }
    // The script bindings' end of such a call.
    void ScriptCallReturns();

    // One frame.
    void Tick(float seconds);
    // Destroys the widgets deleted so far (UIWidget::DeleteLater), unless a
    // frame or another piece of code that scripts run from is still under
    // way (util::FrameScope): they then wait for the outermost one's end.
    void DestroyPendingWidgets();
    // The visible panels from the first to the last, then the tips panel,
    // the dragged widget and the cursor.
    void Render();
    // The same in two parts, for a screen that draws between its panels:
    // the panels below the split panel, then the split panel, the panels
    // above it and the rest. A split that is no panel leaves every panel in
    // the first part.
    void RenderBelow(const UIWidget* split);
    void RenderFrom(const UIWidget* split);
    void CountRenderedWidget() { ++m_RenderedWidgets; }
    int GetRenderedPanelCount() const { return m_RenderedPanels; }
    int GetRenderedWidgetCount() const { return m_RenderedWidgets; }
    void ResetRenderedWidgetCount() { m_RenderedWidgets = 0; }

    // Focus, edit text, drag target and drop-down.
    void SetFocus(UIWidget* widget);
    UIWidget* GetFocus() const { return m_pFocus; }
    void SetEditWidget(UIWidget* widget);
    void ClearEditWidget() { SetEditWidget(nullptr); }
    UIText* GetEditText() const { return m_pEditText; }
    // Only the edit text changes, not the focus (SetEditWidget does both).
    void SetEditText(UIText* text) { m_pEditText = text; }
    void SetKeyFocus(UIWidget* widget) { m_pKeyFocus = widget; }
    UIWidget* GetKeyFocus() const { return m_pKeyFocus; }
    void SetDragTarget(UIWidget* widget);
    UIWidget* GetDragTarget() const { return m_pDragTarget; }
    const math::Vec2& GetDragStart() const { return m_DragStart; }
    void SetOpenDropDown(UIWidget* widget) { m_pOpenDropDown = widget; }
    UIWidget* GetOpenDropDown() const { return m_pOpenDropDown; }
    void SetHoverTip(const std::string& name) { m_CurTipID = name; }
    const std::string& GetHoverTip() const { return m_CurTipID; }
    UIWidget* GetCurrentTip() const { return m_pCurTip; }

    // Settings and services.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }
    // Whether the panels are drawn; input reaches them either way (the
    // level editor hides the UI to see the scene behind it).
    void SetRenderEnabled(bool enabled) { m_RenderEnabled = enabled; }
    bool IsRenderEnabled() const { return m_RenderEnabled; }
    // Screen transitions switch the manager's listeners off while they run.
    void EnableInput(bool enable);
    bool IsInputEnabled() const { return KeyboardListener::IsEnabled() && MouseListener::IsEnabled(); }
    void ForceLeftAlign(bool force);
    static bool IsLeftAlignForced();
    // The language localised images read their textures under; "English" until set.
    void SetLanguage(const std::string& name) { m_Language = name; }
    const std::string& GetLanguage() const { return m_Language; }
    const std::string& GetDefaultFontName() const { return m_DefaultFontName; }
    void SetDefaultFontName(const std::string& name) { m_DefaultFontName = name; }
    void SetCursor(const std::string& imageName, const math::Vec2& size, const math::Vec2& offset);
    const UISprite& GetCursor() const { return m_Cursor; }
    void SetShowCursor(bool show) { m_ShowCursor = show; }
    const math::Vec2& GetMousePosition() const { return m_MousePos; }
    void SetCamera(camera::AbstractCamera* camera) { m_pCamera = camera; }
    camera::AbstractCamera* GetCamera() const { return m_pCamera; }
    void SetLoadingCallback(LoadingCallback pFunction, void* pUser);
    // Calls the loading callback with its user pointer; nothing when none is set.
    void RunLoadingCallback();
    // Runs Lua text in the console's state. Movers and screens run their
    // scripts through it while their own code is under way, so the script
    // runs inside a util::FrameScope.
    void ExecuteScript(const std::string& text);
    void AddReplaceWord(const std::string& name, const std::string& value);
    void RegisterText(UIText* text);
    void UnregisterText(UIText* text);
    const std::vector<UIText*>& GetRegisteredTexts() const { return m_Texts; }

    // Point tests for the scene and the editor behind the UI
    // (ui_manager_input.cpp).
    bool CapturesPoint(const math::Vec2& point) const;
    bool IsPointOverVisual(const math::Vec2& point) const;

    // Fan-outs.
    void RefreshText();
    // After the fonts were made again: the panels' texts take their fonts by
    // name again at once, and lists lay out again. Any other text, wherever
    // it is, does so at its next use (UIText::GetFont).
    void RefreshFonts();
    // After a language change: the panels' localised images load again.
    void ReloadLocalizedImages();

    // The device-reset protocol: the SWF player goes before the device is
    // reset and comes back, with every panel told, only after a successful
    // reset. No SWF player exists until a flash widget enables flash use.
    void ShutdownFlash();
    void RestoreDevice();
    void InitFlash();
    // Flash widgets call this when they are made; InitFlash then starts the player.
    void SetFlashUsed() { m_FlashEnabled = true; }
    // The driver SWF movies load through, or null while there is none.
    flash::FlashDriver* GetFlashDriver() const { return m_pFlashDriver; }
    bool IsFlashEnabled() const { return m_FlashEnabled; }
    int GetDeviceRestoreCount() const { return m_DeviceRestores; }

    // Deletes every panel, the tips panel and the widgets scripts took out
    // and left out (AdoptDetached), then the SWF player.
    void Shutdown();

    // Keyboard listener (ui_manager_input.cpp).
    void OnKeyDown(input::KeyRecord* key) override;
    void OnKeyUp(input::KeyRecord* key) override;
    void OnChar(int32_t code) override;
    void OnKeyHeld(input::KeyRecord* key) override;
    void OnKeyRepeat(input::KeyRecord* key) override;

    // Mouse listener (ui_manager_input.cpp).
    void OnButtonDown(input::MouseButton* button, const math::Vec2* pos) override;
    void OnDoubleClick(input::MouseButton* button, const math::Vec2* pos) override;
    void OnButtonUp(input::MouseButton* button, const math::Vec2* pos) override;
    void OnButtonHeld(input::MouseButton* button, const math::Vec2* pos) override;
    void OnButtonRepeat(input::MouseButton* button, const math::Vec2* pos) override;
    void OnWheel(int direction, const math::Vec2* pos) override;
    void OnHover(const math::Vec2* pos) override;
    void OnMove(const math::Vec2* from, const math::Vec2* to) override;
    void OnDrag(const math::Vec2* start, const math::Vec2* pos) override;
    void OnDragEnd(const math::Vec2* start, const math::Vec2* pos) override;

    // Shows the current tip next to the cursor once its delay ran out, and
    // ticks the tips panel.
    void TickTooltip(float seconds);

private:
    // The panels as they are now, top first or bottom first; walks run over
    // these copies and skip what left the list (StillPanel).
    std::vector<UIWidget*> TopDown() const;
    // The visible panels below the split panel, or from it up.
    void RenderPanels(const UIWidget* split, bool below);
    bool StillPanel(const UIWidget* widget) const { return HasPanel(widget); }
    // Where a panel comes in at the front (see PushPanelToFront).
    std::vector<UIWidget*>::iterator FrontPlace(const UIWidget* widget);
    bool EditTextTakesKeys() const;
    void HideTipsExcept(UIWidget* keep);
    void SetTipsPanel(UIWidget* panel);

    LoadingCallback m_pLoadingCallback = nullptr;
    void* m_pLoadingUser = nullptr;
    UIWidget* m_pFocus = nullptr;
    UIWidget* m_pKeyFocus = nullptr;
    UIWidget* m_pOpenDropDown = nullptr;
    UIWidget* m_pDragTarget = nullptr;
    // The buttons (bit = button index) whose press closed an open drop-down's
    // list: the rest of that press (held, release, the left button's drag)
    // reaches no widget, so the click that only meant to close the list does
    // not also press what lies under it.
    unsigned m_ListClosingButtons = 0;
    bool m_ListClosingDrag = false;
    std::vector<UIWidget*> m_Panels;
    bool m_Enabled = true;
    bool m_RenderEnabled = true;
    UIWidget* m_pTipsPanel = nullptr;
    UIWidget* m_pCurTip = nullptr;
    std::string m_CurTipID;
    math::Counter m_TipDelay;
    std::vector<UIText*> m_Texts;
    bool m_ShowCursor = false;
    UISprite m_Cursor;
    math::Vec2 m_MousePos;
    math::Vec2 m_CursorSize;
    math::Vec2 m_CursorOffset;
    math::Vec2 m_DragStart;
    std::string m_DefaultFontName = "SmallFont";
    std::string m_Language = "English";
    UIText* m_pEditText = nullptr;
    flash::FlashDriver* m_pFlashDriver = nullptr;
    bool m_FlashEnabled = false;
    camera::AbstractCamera* m_pCamera = nullptr;
    int m_RenderedPanels = 0;
    int m_RenderedWidgets = 0;
    int m_DeviceRestores = 0;
    struct WidgetKind {
        std::string m_Type;  // lower case
        WidgetMaker m_Maker;
        LuaBuilder m_Builder;
    };
    std::vector<WidgetKind> m_Kinds;
    // The widget tables being loaded now, outermost first.
    std::vector<const void*> m_LoadingTables;
    // Widgets made by the load in progress, and whether it was told it ran
    // out of them.
    int m_PanelWidgets = 0;
    bool m_PanelBudgetSpent = false;
    bool m_Refreshing = false;
    // A set: every widget that dies leaves it (ForgetWidget), so a lookup
    // must not grow with what scripts took out.
    std::unordered_set<UIWidget*> m_Detached;
    // Every widget that dies leaves it (ForgetWidget).
    std::unordered_set<const UIWidget*> m_ModalPanels;
    bool m_DestroyOnReturn = false;
};

// The one UI manager, created on first use and destroyed at program exit.
UIManager& GetUIMan();

}  // namespace ui
