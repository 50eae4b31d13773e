#pragma once
// The text of a widget: the text as set and the text as shown, its font,
// colour and alignment inside a rectangle, and, for input fields, the caret,
// the selection and the editing keys. List rows, drop-down entries and
// calendar cells hold texts of their own.
//
// Laying out turns the source text into the shown text: a string-table
// lookup (texts that are not edited), then the replace words, then a measure
// with the font. Edits work on the shown text and set it again as the source.
#include <cstdint>
#include <string>

#include "math/vector.h"

class Font;

namespace input {
struct KeyRecord;
}

namespace ui {

class UISprite;
class UIWidget;

// Alignment names: horizontal 1 "left", 2 "right", vertical 1 "top",
// 2 "bottom", anything else "center". The readers compare without regard to
// letter case and answer 0 (centre) for a name they do not know.
std::string HJustToString(int32_t value);
std::string VJustToString(int32_t value);
int32_t HJustFromString(const std::string& name);
int32_t VJustFromString(const std::string& name);

class UIText {
public:
    enum HJust { HJUST_CENTER = 0, HJUST_LEFT = 1, HJUST_RIGHT = 2 };
    enum VJust { VJUST_CENTER = 0, VJUST_TOP = 1, VJUST_BOTTOM = 2 };

    // The interface sound of every key an input field takes.
    static const char* const KEY_SOUND;
    // The image of the caret and of the selection box.
    static const char* const CARET_IMAGE;
    // Key presses clamp the selection to this index range first.
    static constexpr int32_t MAX_INDEX = 1024;

    UIText();
    // A copy shares no caret image: it makes its own when it first needs one.
    UIText(const UIText& other);
    UIText& operator=(const UIText& other);
    ~UIText();

    void SetOwner(UIWidget* owner) { m_pOwner = owner; }
    UIWidget* GetOwner() const { return m_pOwner; }

    // The rectangle the text is laid out in; the text itself is not laid out
    // again, the caret is placed again at its next layout.
    void SetRect(const math::Vec2& position, const math::Vec2& size);
    // Takes effect at the next SetRect.
    void SetBorderSize(const math::Vec2& border) { m_BorderSize = border; }
    const math::Vec2& GetBorderSize() const { return m_BorderSize; }
    const math::Vec2& GetAreaPos() const { return m_AreaPos; }
    const math::Vec2& GetInnerSize() const { return m_InnerSize; }
    const math::Vec2& GetTextPos() const { return m_TextPos; }
    const math::Vec2& GetTextSize() const { return m_TextSize; }

    void SetHJust(int32_t value);
    void SetVJust(int32_t value);
    void SetHJustByName(const std::string& name) { SetHJust(HJustFromString(name)); }
    void SetVJustByName(const std::string& name) { SetVJust(VJustFromString(name)); }
    std::string GetHJustName() const { return HJustToString(m_HJust); }
    std::string GetVJustName() const { return VJustToString(m_VJust); }
    int32_t GetHJustValue() const { return m_HJust; }
    int32_t GetVJustValue() const { return m_VJust; }

    // The font manager's font of the name, else its default font (or none).
    // The text holds on to the name: whenever the manager's fonts changed
    // since, the next use looks the font up by name again, so a text never
    // reaches a font the manager deleted, wherever the text is (in a panel,
    // taken out of one, never added, a copy, a list's row).
    void SetFont(const std::string& name);
    Font* GetFont() const;
    const std::string& GetFontName() const { return m_FontName; }

    void SetColor(uint32_t argb) { m_Color = argb; }
    uint32_t GetColor() const { return m_Color; }

    // Editable texts also pass through the swear filter.
    void SetCanEdit(bool canEdit);
    bool IsEditable() const { return m_CanEdit; }
    // True also makes the text editable.
    void SetCanEditMultiline(bool multiline);
    bool GetCanEditMultiline() const { return m_CanEditMultiline; }
    void SetMaxInput(int32_t count) { m_MaxInput = count; }
    int32_t GetMaxInput() const { return m_MaxInput; }
    void SetUnderline(bool underline) { m_Underline = underline; }
    bool GetUnderline() const { return m_Underline; }
    void SetPassword(bool password) { m_Password = password; }
    bool IsPassword() const { return m_Password; }

    // Sets the source text and lays it out; an editable text puts its caret
    // at the end.
    void SetText(const std::u16string& text);
    // Appends the string-table text of a key, or the text itself when it is
    // no key, to the shown text and sets the whole.
    void AppendText(const std::u16string& text);
    const std::u16string& GetText() const { return m_Text; }
    const std::u16string& GetSourceText() const { return m_SourceText; }
    // The shown text without leading, trailing and repeated spaces, until the
    // next layout.
    void TrimSpaces();

    // The shown text rebuilt from the source text and measured.
    void Layout();
    void UpdatePosition();
    // False when nothing could be drawn: no font, or an empty text that is
    // not an input field.
    bool Render();
    // The owner's area when there is an owner, else the laid-out text's box.
    bool IsInside(const math::Vec2& point) const;

    // Input while the text is the UI manager's edit text.
    void OnKey(const input::KeyRecord* key);
    void OnChar(int32_t code);
    void OnMouseDown(const math::Vec2& point);
    void OnDrag(const math::Vec2& dragStart, const math::Vec2& point);
    void SelectAll();
    // One more than the index of the character under the point: 1 left of
    // the text, length + 1 over the last character and right of the text.
    int32_t HitTest(const math::Vec2& point);
    // Places the caret bar, or the box over the selection, for the selection.
    void LayoutCaret();
    // Drops characters from the end of the shown text until it fits the
    // field; true when any were dropped.
    bool TrimToFit();

    int32_t GetSelStart() const { return m_SelStart; }
    int32_t GetSelEnd() const { return m_SelEnd; }
    void SetSelection(int32_t start, int32_t end)
    {
        m_SelStart = start;
        m_SelEnd = end;
    }
    const math::Vec2& GetCaretSize() const { return m_CaretSize; }
    const math::Vec2& GetCaretOffset() const { return m_CaretOffset; }
    UISprite* GetCaretImage() const { return m_pCaret; }

private:
    // The font of the name as the font manager stands now.
    void LookUpFont() const;
    // The font flags of the alignment, as the point test measures.
    uint32_t AlignFlags() const;
    // Replaces the text and the selection: the shown text set from the parts
    // and the caret placed at the index.
    void ReplaceText(const std::u16string& text, int32_t caret);
    void FireOwnerEvent(int event);
    // The caret image at the caret's place and size, tinted with the colour.
    void RenderCaret(uint32_t color);
    void Paste();
    void Copy() const;

    math::Vec2 m_TextPos;
    math::Vec2 m_TextSize;
    math::Vec2 m_BorderSize{0.005f, 0.005f};
    int32_t m_VJust = VJUST_CENTER;
    int32_t m_HJust = HJUST_CENTER;
    math::Vec2 m_AreaPos;
    math::Vec2 m_InnerSize;
    std::u16string m_Text;
    std::u16string m_SourceText;
    std::string m_FontName;
    // Looked up at the manager's generation m_FontGeneration; 0 until a
    // font is first set, when the text has no font. Read through GetFont.
    mutable Font* m_pFont = nullptr;
    mutable uint64_t m_FontGeneration = 0;
    uint32_t m_Color = 0xFFFFFFFF;
    int32_t m_SelStart = 0;
    int32_t m_SelEnd = 0;
    // The selection the caret was laid out for; -1 lays it out again (a new
    // font also measures it anew).
    mutable int32_t m_LaidSelStart = -1;
    mutable int32_t m_LaidSelEnd = -1;
    int32_t m_MaxInput = 256;
    math::Vec2 m_CaretSize;
    math::Vec2 m_CaretOffset;
    UISprite* m_pCaret = nullptr;
    bool m_CanEdit = false;
    bool m_CanEditMultiline = false;
    bool m_SwearFilter = false;
    bool m_Underline = false;
    UIWidget* m_pOwner = nullptr;
    bool m_Password = false;
};

}  // namespace ui
