#pragma once
// The base of every element of the interface: a rectangle in screen units
// with a text object, nine image slots, a mouse state, 28 events that each
// carry a script and a callback, a queue of movers and an ordered list of
// owned children. Panels are widgets without a parent, owned by the UI
// manager; every other widget is owned by its parent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/vector.h"
#include "num/named_list.h"
#include "ui/ui_sprite.h"
#include "util/delegate.h"
#include "util/live_object.h"

struct lua_State;

namespace LuaPlus {
class LuaObject;
}
namespace script {
class WriteLua;
}

namespace ui {

class UICalendar;
class UIDragWidget;
class UIFlashWidget;
class UIFlexEffect;
class UIGraph;
class UIManager;
class UIMovieWidget;
class UIMover;
class UIPolyLine;
class UISkinElement;
class UIText;
class UIWidget;

// Mouse states; states 0-2 draw the image slots 0-2.
enum WidgetState { WS_MOUSE_OFF = 0, WS_MOUSE_OVER = 1, WS_MOUSE_CLICK = 2, WS_COUNT = 3 };

// Image slots. The base draws, hit-tests and saves only 0-2; the kinds use the rest.
enum WidgetImage {
    WI_MOUSE_OFF = 0,
    WI_MOUSE_OVER = 1,
    WI_MOUSE_CLICK = 2,
    WI_FULL = 3,
    WI_EMPTY = 4,
    WI_BUTTON = 5,
    WI_BACKGROUND = 6,
    WI_CHECKED = 7,
    WI_UNCHECKED = 8,
    WI_COUNT = 9
};

// The kinds' ids; each kind's constructor writes its own. No class has 9.
enum WidgetType {
    WT_WIDGET = 0,
    WT_PROGRESS = 1,
    WT_SLIDER = 2,
    WT_VERSLIDER = 3,
    WT_DROPDOWN = 4,
    WT_MULTILINE = 5,
    WT_CHECKBOX = 6,
    WT_FLASH = 7,
    WT_MOVIE = 8,
    WT_PARTSYS = 9,
    WT_PART2D = 10,
    WT_CALENDAR = 11,
    WT_GRAPH = 12,
    WT_POLYLINE = 13,
    WT_FLEXEFFECT = 14,
    WT_LIST = 15,
    WT_BIPED = 16,
    WT_DRAG = 17,
    WT_COUNT = 18
};

enum WidgetEvent {
    WE_ON_LOAD = 0,
    WE_GAIN_FOCUS = 1,
    WE_LOOSE_FOCUS = 2,
    WE_DRAG = 3,
    WE_DROP = 4,
    WE_MOUSE_OVER = 5,
    WE_MOUSE_OFF = 6,
    WE_HOOVER = 7,
    WE_LMB_CLICK = 8,
    WE_LMB_DBL_CLICK = 9,
    WE_LMB_REPEAT = 10,
    WE_RMB_CLICK = 11,
    WE_RMB_DBL_CLICK = 12,
    WE_RMB_REPEAT = 13,
    WE_LMB_RELEASE = 14,
    WE_RMB_RELEASE = 15,
    WE_SLIDER_CHANGE = 16,
    WE_CLIP_ENDED = 17,
    WE_TEXT_ENTER = 18,
    WE_TEXT_INPUT = 19,
    WE_SELECTED = 20,
    WE_UP_KEY = 21,
    WE_DOWN_KEY = 22,
    WE_LEFT_KEY = 23,
    WE_RIGHT_KEY = 24,
    WE_TAB_KEY = 25,
    WE_GRAPH_RISEN = 26,
    WE_GRAPH_DROPPED = 27,
    WE_COUNT = 28
};
// What GetEventFromName answers for a name it does not know.
const int WE_UNKNOWN_NAME = 29;

// An event's callback gets the event index and the widget that fired it.
typedef Delegate<void(int, UIWidget*)> WidgetEventCallback;

// Four floats 0..1 to an ARGB word; each channel is truncated toward zero.
uint32_t PackColor(float r, float g, float b, float a);
// An ARGB word to the four floats that PackColor turns back into the same
// word (red, green, blue, alpha), as panels save colours.
math::Vec4 UnpackColor(uint32_t argb);
// A flag key of a panel table: a boolean, or a number that is true whenever
// it is not 0 (0.5 and -0.5 too); a missing or wrongly typed value, or a
// number that is no number (0/0), keeps the default.
bool ReadFlag(const LuaPlus::LuaObject& table, const char* key, bool defaultValue);

class UIWidget : public num::NamedList<UIWidget*>, public util::LiveObject {
public:
    typedef std::vector<UIWidget*> WidgetList;

    UIWidget(UIWidget* parent, const std::string& name);
    UIWidget(const UIWidget&) = delete;
    UIWidget& operator=(const UIWidget&) = delete;

    // ---- virtual slots, in this order ----
    ~UIWidget() override;
    // Sets up a widget made in code rather than loaded from a panel file.
    virtual bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size);
    // The panel keys (ui_widget_panel.cpp).
    virtual bool Load(LuaPlus::LuaObject& table);
    // Makes "Next" links two-way inside one panel.
    virtual void ResolveLinks();
    virtual bool Save(script::WriteLua& writer);
    virtual bool Tick(float dt);
    virtual bool Render(bool force);
    virtual void RenderOverlay();
    virtual bool OnMouseMove(const math::Vec2& oldPos, const math::Vec2& newPos);
    virtual bool OnDrag(const math::Vec2& start, const math::Vec2& pos);
    virtual bool OnDrop(const math::Vec2& start, const math::Vec2& pos, UIWidget* dropped);
    virtual bool OnMouseHover(const math::Vec2& pos);
    virtual bool OnMouseDown(const math::Vec2& pos, int button);
    virtual bool OnMouseDoubleClick(const math::Vec2& pos, int button);
    virtual bool OnMouseUp(const math::Vec2& pos, int button);
    virtual bool OnMouseHeld(const math::Vec2& pos, int button);
    virtual bool OnMouseRepeat(const math::Vec2& pos, int button);
    virtual bool OnMouseWheel(int delta);
    virtual void OnDeviceReset();
    virtual bool IsInside(const math::Vec2& pos);
    // An offset from the parent's corner.
    virtual void SetPosition(const math::Vec2& offset);
    // A screen position.
    virtual void SetPositionRelativeToParent(const math::Vec2& pos);
    virtual void SetColor(float r, float g, float b, float a);
    virtual bool HasVisual();
    virtual void SetText(const std::string& text);
    virtual void SetWideText(const std::u16string& text);
    virtual void AppendText(const std::string& text);
    virtual void AppendWideText(const std::u16string& text);
    virtual void RefreshText();
    // A copy under a new name, not yet among the parent's children.
    virtual UIWidget* Clone();
    virtual void ReloadLocalizedImages();
    virtual void RefreshFont();
    virtual void OnMaskChanged();
    virtual void PreloadImages();
    // The kind's own panel keys; the base has none.
    virtual bool SaveProperties(script::WriteLua& writer);
    // ---- end of the virtual slots ----

    // The script class "Widget" (ui_widget_lua.cpp).
    static void RegisterLua(lua_State* L);

    // Tree. A child whose name a sibling has is refused (false, one warning);
    // the caller keeps it.
    bool AddChild(UIWidget* child);
    bool InsertChild(UIWidget* child, bool front, UIWidget* before);
    bool InsertChildByName(UIWidget* child, bool front, const std::string& before);
    // The child leaves the list at once; with the delete flag it is destroyed
    // by DestroyPendingWidgets, so a walk or script that is running on it
    // never touches freed memory. False for a child that is not listed here.
    // Without the flag the caller owns the child from then on; the script
    // binding hands what a script takes out to the UI manager
    // (UIManager::AdoptDetached).
    bool DeleteChild(UIWidget* child, bool deleteChild);
    // False when a sibling (or, for a panel, another panel) has the name.
    bool RenameWidget(const std::string& name);
    void SetName(const std::string& name);
    const std::string& GetName() const { return m_Name; }
    UIWidget* GetParent() const { return m_pParent; }
    UIWidget* GetRoot();
    void SetSourceFile(const std::string& file) { m_SourceFile = file; }
    const std::string& GetSourceFile() const { return m_SourceFile; }
    // True while the widget sits in its parent's child list.
    bool IsListed() const { return m_pContainer != nullptr; }

    // Queues a widget no longer in any list for destruction at the end of the frame.
    static void DeleteLater(UIWidget* widget);
    // Destroys the queued widgets; the UI manager calls it once a frame.
    static void DestroyPendingWidgets();
    static size_t GetPendingDeleteCount();

    // Lookups, depth first, names without regard to case.
    UIWidget* GetWidgetByName(const std::string& name);
    UIWidget* GetWidgetByNameAndType(const std::string& name, int type);
    // The widget of that name as its kind, or null when the first widget of
    // that name is of another kind (ui_widget_lookups.cpp).
    UIMovieWidget* GetMovieWidgetByName(const std::string& name);
    UIFlashWidget* GetFlashWidgetByName(const std::string& name);
    UIDragWidget* GetDragWidgetByName(const std::string& name);
    UIFlexEffect* GetFlexEffectByName(const std::string& name);
    UIGraph* GetGraphByName(const std::string& name);
    UIPolyLine* GetPolyLineByName(const std::string& name);
    UICalendar* GetCalendarByName(const std::string& name);
    UIWidget* FindWidgetByFormat(const char* format, ...);
    void GetChildList(WidgetList& list);
    void CollectWidgetsByName(const std::string& text, WidgetList& list);
    bool HasEventScripts() const;
    void CollectScriptedWidgets(WidgetList& list);
    UIWidget* GetWidgetAt(const math::Vec2& pos);
    UIWidget* FindLinkedWidget();

    bool GetIsActive() const;
    bool IsActive() const { return GetIsActive(); }
    bool IsVisibleInTree() const;
    bool GetIsVisible() const { return m_IsVisible; }
    bool IsVisible() const { return m_IsVisible; }
    void SetIsActive(bool active) { m_IsActive = active; }
    void SetIsVisible(bool visible) { m_IsVisible = visible; }

    // Movers; the widget owns every mover of its queue and runs only the first.
    void AddMover(UIMover* mover);
    void DeleteMover(UIMover* mover);
    void ClearMovers();
    void DeleteMovers();
    bool HasAnimation() const;
    bool HasMovers() const { return !m_Movers.empty(); }
    const std::vector<UIMover*>& GetMovers() const { return m_Movers; }
    // The mover factories with this widget and no finish script (ui_movers.cpp).
    UIMover* AddUIPan(float delay, float duration, const math::Vec2& target);
    UIMover* AddUIMove(float delay, float duration, const math::Vec2& from, const math::Vec2& to);
    UIMover* AddUISine(const math::Vec3& x, const math::Vec3& y);
    UIMover* AddUIXFade(float delay, float duration, const math::Vec2& alpha);
    UIMover* AddUIMoveProgress(float duration, float from, float to);
    UIMover* AddUISetImage(float delay, const std::string& image);
    UIMover* AddUIHide();
    UIMover* AddNumCounter(math::Vec2 time, int32_t from, int32_t to);
    UIMover* AddUIDelayAction(float time, Delegate<void(UIMover*)> callback);
    // The particle movers, likewise; they live with the particles
    // (part2d/ui_part_movers.cpp), so only code that links them calls these.
    UIMover* AddUIPartFade(math::Vec2 time, math::Vec2 alpha, const std::string& particleFile);
    UIMover* AddUIPartZoom(math::Vec2 time, bool zoomIn, const std::string& particleFile);
    UIMover* AddUIPartZoomAndHide(math::Vec2 time, bool zoomIn, const std::string& particleFile);
    UIMover* AddUIPartScale(math::Vec2 time, bool grow, const std::string& particleFile);
    UIMover* AddUIPartScaleMove(float delay, float duration, float x, float y, bool grow,
                                const std::string& particleFile);
    UIMover* AddUIPartRotate(math::Vec2 time, int32_t turns, bool grow, const std::string& particleFile);

    void UnloadTextures();

    // Names and tables.
    static const char* GetTypeName(int type);
    static int GetTypeFromName(const std::string& name);
    const char* GetType() const { return GetTypeName(m_WidgetType); }
    int GetWidgetType() const { return m_WidgetType; }
    static const char* GetImageName(int slot);
    static int GetImageFromName(const std::string& name);
    static const char* GetEventName(int event);
    static int GetEventFromName(const std::string& name);
    static std::string MakeCloneName();
    // The number the panel loader gives the next unnamed widget, counted up.
    static int NextNonameNumber();

    // Copies this widget into target (not the name, children, movers, visible
    // flag, sound flags, over mode or previous link).
    void CopyFrom(UIWidget* target);

    // Events. Numbers out of range are refused with a log line.
    void SetEventScript(int event, const std::string& script);
    const std::string& GetEventScript(int event) const;
    void SetEventCallback(int event, const WidgetEventCallback& callback);
    WidgetEventCallback GetEventCallback(int event) const;
    void SetClickCallback(const WidgetEventCallback& callback) { SetEventCallback(WE_LMB_RELEASE, callback); }
    bool FireEvent(int event);
    bool FireEnterEvents();
    bool FireLeaveEvents();

    // Hit queries of whole panels.
    bool IsPointOverVisual(const math::Vec2& pos);
    bool CapturesPoint(const math::Vec2& pos);
    void ClearMouseOver() { m_IsHovered = false; }

    // Geometry.
    const math::Vec2& GetPosition() const { return m_Pos; }
    math::Vec2 GetRelativePosition() const;
    void SetSize(const math::Vec2& size) { m_Size = size; }
    const math::Vec2& GetSize() const { return m_Size; }
    void FitToText();
    void FitToRect(const math::Vec2& rect, bool force);
    void FitToImage();
    void GetStateUVs(math::Vec2& uv1, math::Vec2& uv2) const;
    void SetStateUVs(const math::Vec2& uv1, const math::Vec2& uv2);

    // Colour, rotation, scale and flags.
    uint32_t GetColor() const { return m_Color; }
    void SetTextColor(float r, float g, float b, float a);
    uint32_t GetTextColor() const;
    void SetRotation(float angle) { m_Rotation = angle; }
    float GetRotation() const { return m_Rotation; }
    void SetScale(float scale) { m_Scale = scale; }
    float GetScale() const { return m_Scale; }
    void SetCanDrag(bool canDrag) { m_CanDrag = canDrag; }
    bool GetCanDrag() const { return m_CanDrag; }
    void SetBlockAllEvents(bool block) { m_BlockAll = block; }
    bool GetBlockAllEvents() const { return m_BlockAll; }
    void SetOverMode(int mode) { m_OverMode = mode; }
    int GetOverMode() const { return m_OverMode; }
    void SetIsPassword(bool password);
    bool GetIsPassword() const { return m_IsPassword; }
    void SetTip(const std::string& tip) { m_Tip = tip; }
    const std::string& GetTip() const { return m_Tip; }
    void SetNext(const std::string& next) { m_Next = next; }
    const std::string& GetNext() const { return m_Next; }
    const std::string& GetPrev() const { return m_Prev; }
    void SetPlaySoundEvent(bool play) { m_PlaySoundEvent = play; }
    bool GetPlaySoundEvent() const { return m_PlaySoundEvent; }
    void SetDisableOverSound(bool disable) { m_DisableOverSound = disable; }
    bool GetDisableOverSound() const { return m_DisableOverSound; }
    void SetDisableClickSound(bool disable) { m_DisableClickSound = disable; }
    bool GetDisableClickSound() const { return m_DisableClickSound; }
    int GetCurrentState() const { return m_CurrentState; }
    // The look of a mouse state, as keyboard navigation shows its focus;
    // states out of range are ignored.
    void SetCurrentState(int state)
    {
        if (state >= 0 && state < WS_COUNT) m_CurrentState = state;
    }
    bool GetIsHovered() const { return m_IsHovered; }
    bool GetJustEntered() const { return m_JustEntered; }
    bool GetJustLeft() const { return m_JustLeft; }
    const math::Vec2& GetUV1() const { return m_UV1; }
    const math::Vec2& GetUV2() const { return m_UV2; }
    void SetUVs(const math::Vec2& uv1, const math::Vec2& uv2)
    {
        m_UV1 = uv1;
        m_UV2 = uv2;
    }

    // Images, mask and skin. Slots and states out of range are refused with a log line.
    bool SetStateImage(int state, const std::string& name);
    bool SetImage(int slot, const std::string& name);
    bool SetStateImageFromMemory(int state, const void* data, int size);
    bool SetImageFromMemory(int slot, const void* data, int size);
    void SetOffImage(const std::string& name) { SetStateImage(WS_MOUSE_OFF, name); }
    void SetOverImage(const std::string& name) { SetStateImage(WS_MOUSE_OVER, name); }
    void SetClickImage(const std::string& name) { SetStateImage(WS_MOUSE_CLICK, name); }
    void SetAllImage(const std::string& name);
    bool HasStateImage(int state) const;
    // Null for a slot out of range.
    UISprite* GetImageSlot(int slot);
    const UISprite* GetImageSlot(int slot) const;
    void SetUseMask(bool useMask);
    bool GetUseMask() const { return m_UseMask; }
    void SetAdditive(bool additive);
    bool GetAdditive() const;
    void SetSkinElement(const std::string& name);
    std::string GetSkinElementName() const;
    UISkinElement* GetSkinElement() const { return m_pSkinElement; }

    // Text, forwarded to the text object.
    UIText& GetTextObject() { return *m_pText; }
    const UIText& GetTextObject() const { return *m_pText; }
    void FormatText(const char* format, ...);
    std::string GetText() const;
    const std::u16string& GetWideText() const;
    std::string GetSourceText() const;
    void SetFont(const std::string& name);
    const std::string& GetFont() const;
    void SetCanEdit(bool canEdit);
    bool GetCanEdit() const;
    void SetCanEditMultiline(bool canEdit);
    bool GetCanEditMultiline() const;
    void SetUnderline(bool underline);
    bool GetUnderline() const;
    void SetBorderSize(const math::Vec2& border);
    math::Vec2 GetBorderSize() const;
    void SetHJust(const std::string& name);
    std::string GetHJust() const;
    void SetVJust(const std::string& name);
    std::string GetVJust() const;
    void SelectAllText();
    void TrimSpaces();

protected:
    // The children in order, as a copy: walks that may run scripts go over
    // the copy and skip a child that has left the list meanwhile.
    void GetListedChildren(WidgetList& out) const;
    bool IsChildListed(const UIWidget* child) const { return child && child->m_pContainer == this; }

    struct TextDeleter {
        void operator()(UIText* text) const;
    };

    UIManager* m_pUIMan = nullptr;
    UIWidget* m_pParent;
    UISprite m_Images[WI_COUNT];
    int m_CurrentState = WS_MOUSE_OFF;
    std::unique_ptr<UIText, TextDeleter> m_pText;
    int m_WidgetType = WT_WIDGET;
    std::string m_EventScripts[WE_COUNT];
    WidgetEventCallback m_EventCallbacks[WE_COUNT];
    std::string m_Name;
    std::string m_Tip;
    std::string m_SourceFile;
    bool m_IsHovered = false;
    bool m_IsActive = true;
    bool m_IsVisible = true;
    bool m_CanDrag = false;
    bool m_PlaySoundEvent = true;
    bool m_DisableOverSound = false;
    bool m_DisableClickSound = false;
    math::Vec2 m_Pos;
    math::Vec2 m_Size;
    math::Vec2 m_UV1;
    math::Vec2 m_UV2;
    float m_Rotation = 0.0f;
    float m_Scale = 1.0f;
    uint32_t m_Color = 0xFFFFFFFF;
    bool m_JustEntered = false;
    bool m_JustLeft = false;
    bool m_BlockAll = false;
    std::vector<UIMover*> m_Movers;
    int m_OverMode = 0;
    std::string m_Next;
    std::string m_Prev;
    bool m_IsPassword = false;
    UISkinElement* m_pSkinElement = nullptr;
    bool m_UseMask = false;

    static int s_NonameCounter;
    static int s_CloneCounter;

private:
    // The text object's life and drawing (ui_widget_text.cpp, the one file
    // of the widget that knows UIText).
    static UIText* CreateTextObject(UIWidget* owner);
    static void CopyTextObject(const UIText& from, UIText& to, UIWidget* owner);
    void RenderTextObject();
    // The text object is laid out in the widget's rectangle.
    void SetTextRect();
    // An editable text places its caret under a click.
    void PlaceCaret(const math::Vec2& pos);
    bool ValidEvent(int event, const char* operation) const;

    // The widget whose list holds this one; null when in none.
    UIWidget* m_pContainer = nullptr;
    // The widgets whose parent pointer names this one, listed here or not
    // (taken out without deletion, made for this parent and not yet added):
    // each lets go of this one when it goes.
    std::vector<UIWidget*> m_ParentOf;
    // Every change of the parent pointer goes through here.
    void SetParent(UIWidget* parent);
};

}  // namespace ui
