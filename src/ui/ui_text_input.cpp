// Editing of a widget text that is the UI manager's edit text: keys, typed
// characters, clicks and drags, the clipboard, the caret and the fit limit.
#include <algorithm>

#include "audio/audio.h"
#include "font/font.h"
#include "graphics/graphics_util.h"
#include "input/keyboard.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "win32/windows.h"

namespace ui {

namespace {

enum Key : int32_t {
    KEY_BACKSPACE = 8,
    KEY_RETURN = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_END = 0x23,
    KEY_HOME = 0x24,
    KEY_LEFT = 0x25,
    KEY_RIGHT = 0x27,
    KEY_INSERT = 0x2d,
    KEY_DELETE = 0x2e
};

// The measures of the caret and of the point test keep the layout's own
// flags; the fonts read only the alignment bits.
const uint32_t MEASURE_FLAGS = 0x440;

float ScreenWidth()
{
    const Graphics* graphics = Graphics::Instance();
    const float width = graphics && graphics->GetWidth() ? graphics->GetWidth() : static_cast<float>(g_ScreenW);
    return width > 0.0f ? width : 1.0f;
}

float CaretWidth() { return 2.0f / ScreenWidth(); }

// Indices from outside (a text shortened since, a selection set by a caller)
// never reach past the text.
size_t Index(int32_t index, size_t length)
{
    if (index < 0) return 0;
    return std::min(static_cast<size_t>(index), length);
}

// The clipboard's 8-bit text is in the ANSI code page.
std::u16string FromCodePage(const std::string& bytes)
{
    if (bytes.empty()) return std::u16string();
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), 0x7FFFFFF));
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0) return std::u16string();
    std::u16string text(static_cast<size_t>(units), u'\0');
    const int written = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &text[0], units);
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return text;
}

}  // namespace

void UIText::FireOwnerEvent(int event)
{
    if (m_pOwner) m_pOwner->FireEvent(event);
}

void UIText::OnKey(const input::KeyRecord* key)
{
    if (!key) return;
    m_SelStart = std::clamp(m_SelStart, 0, MAX_INDEX);
    m_SelEnd = std::clamp(m_SelEnd, 0, MAX_INDEX);
    const int32_t code = key->code;
    if (code != KEY_SHIFT && code != KEY_CONTROL) audio::Audio::Instance().PlaySound(KEY_SOUND, 1.0f);

    const int32_t length = static_cast<int32_t>(m_Text.size());
    switch (code) {
    case KEY_BACKSPACE: {
        if (m_Text.empty() || m_SelStart < 0) break;
        const size_t start = Index(m_SelStart, m_Text.size());
        const size_t end = std::max(start, Index(m_SelEnd, m_Text.size()));
        // A selection goes whole, also one that begins the text (a click into
        // a field selects all of it), and the caret stays where it began;
        // without one the character before the caret goes, and at the very
        // start there is none.
        if (start == end && start == 0) return;
        std::u16string text = m_Text;
        const size_t caret = start == end ? start - 1 : start;
        text.erase(caret, end - caret);
        SetText(text);
        m_SelStart = m_SelEnd = static_cast<int32_t>(caret);
        LayoutCaret();
        break;
    }
    case KEY_RETURN:
        if (m_pOwner && !m_pOwner->HasMovers()) FireOwnerEvent(WE_TEXT_ENTER);
        break;
    case KEY_END:
        m_SelStart = m_SelEnd = length;
        LayoutCaret();
        break;
    case KEY_HOME:
        m_SelStart = m_SelEnd = 0;
        LayoutCaret();
        break;
    case KEY_LEFT:
        if (m_SelStart != m_SelEnd) {
            m_SelEnd = m_SelStart;
            LayoutCaret();
        } else if (m_SelStart > 0) {
            m_SelEnd = --m_SelStart;
            LayoutCaret();
        }
        break;
    case KEY_RIGHT:
        if (m_SelStart != m_SelEnd) {
            m_SelStart = m_SelEnd;
            LayoutCaret();
        } else if (m_SelStart < length) {
            m_SelEnd = ++m_SelStart;
            LayoutCaret();
        }
        break;
    case KEY_INSERT:
        if (input::IsShiftDown())
            Paste();
        else if (input::IsCtrlDown())
            Copy();
        break;
    case KEY_DELETE: {
        if (m_Text.empty()) break;
        const size_t start = Index(m_SelStart, m_Text.size());
        size_t end = std::max(start, Index(m_SelEnd, m_Text.size()));
        const std::u16string before = m_Text.substr(0, start);
        std::u16string after = m_Text.substr(end);
        if (end + 1 >= m_Text.size()) end = m_Text.size() - 1;
        // No selection left: the character at the caret goes.
        if (start == end) after = m_Text.substr(std::min(end + 1, m_Text.size()));
        SetText(before + after);
        m_SelStart = m_SelEnd = static_cast<int32_t>(start);
        LayoutCaret();
        break;
    }
    default: break;
    }
    LayoutCaret();
    // A script run by the event may delete the owner, and this text with it
    // at the end of the frame: nothing of this object is touched afterwards.
    FireOwnerEvent(WE_TEXT_INPUT);
}

void UIText::Paste()
{
    std::string bytes;
    std::u16string text = m_Text;
    if (input::GetClipboardText(bytes)) text += FromCodePage(bytes);
    SetText(text);
    TrimToFit();
}

void UIText::Copy() const
{
    const size_t start = Index(m_SelStart, m_Text.size());
    const size_t end = std::max(start, Index(m_SelEnd, m_Text.size()));
    input::SetClipboardTextW(start == end ? m_Text : m_Text.substr(start, end - start));
}

void UIText::OnChar(int32_t code)
{
    if (m_SelStart != m_SelEnd) {
        const size_t start = Index(m_SelStart, m_Text.size());
        const size_t end = std::max(start, Index(m_SelEnd, m_Text.size()));
        SetText(m_Text.substr(0, start) + m_Text.substr(end));
        m_SelStart = m_SelEnd = static_cast<int32_t>(start);
        LayoutCaret();
    }
    if (static_cast<int64_t>(m_Text.size()) >= m_MaxInput) return;

    const char16_t c = static_cast<char16_t>(code);
    std::u16string text = m_Text;
    size_t p = Index(m_SelStart, text.size());
    if (text.empty()) {
        text.assign(1, c);
        p = 1;
    } else if (p < text.size()) {
        text.insert(p, 1, c);
        ++p;
    } else {
        text += c;
        ++p;
    }
    SetText(text);
    if (TrimToFit())
        m_SelStart = m_SelEnd = static_cast<int32_t>(m_Text.size());
    else
        m_SelStart = m_SelEnd = static_cast<int32_t>(p);
    LayoutCaret();
}

int32_t UIText::HitTest(const math::Vec2& point)
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    Font* font = GetFont();
    if (!font) return length + 1;
    math::Vec2 origin(0.0f, 0.0f), size(0.0f, 0.0f);
    // The real characters, also when they are shown as X.
    font->GetTextExtentW(m_Text, m_InnerSize, origin, size, MEASURE_FLAGS | AlignFlags(), nullptr);
    const float left = m_AreaPos.x + m_BorderSize.x + origin.x;
    if (left > point.x) return 1;
    if (left + size.x < point.x) return length + 1;
    for (int32_t i = 1; i < length; ++i) {
        math::Vec2 o(0.0f, 0.0f), w(0.0f, 0.0f);
        font->GetTextExtentW(m_Text.substr(0, static_cast<size_t>(i)), m_InnerSize, o, w, 0, nullptr);
        if (left + w.x > point.x) return i;
    }
    return length + 1;
}

void UIText::OnMouseDown(const math::Vec2& point)
{
    m_SelStart = m_SelEnd = HitTest(point) - 1;
    LayoutCaret();
}

void UIText::SelectAll()
{
    m_SelStart = 0;
    m_SelEnd = static_cast<int32_t>(m_Text.size());
    LayoutCaret();
}

void UIText::OnDrag(const math::Vec2& dragStart, const math::Vec2& point)
{
    const int32_t a = HitTest(dragStart) - 1;
    const int32_t b = HitTest(point);
    // Backwards, the start's character is included too; a drag onto the
    // character just before the start gives a == b.
    if (a >= b) {
        m_SelStart = b - 1;
        m_SelEnd = a + 1;
    } else {
        m_SelStart = a;
        m_SelEnd = b;
    }
    m_SelEnd = std::min(m_SelEnd, static_cast<int32_t>(m_Text.size()));
    LayoutCaret();
}

void UIText::LayoutCaret()
{
    // First: a font found anew also asks for the caret to be measured again.
    Font* font = GetFont();
    if (!font) return;
    if ((!m_CanEdit || m_SelStart == m_LaidSelStart) && m_SelEnd == m_LaidSelEnd) return;
    const int32_t length = static_cast<int32_t>(m_Text.size());
    m_SelStart = std::clamp(m_SelStart, 0, length);
    m_SelEnd = std::clamp(m_SelEnd, m_SelStart, length);
    const size_t start = static_cast<size_t>(m_SelStart), end = static_cast<size_t>(m_SelEnd);

    const std::u16string display = m_Password ? std::u16string(m_Text.size(), u'X') : m_Text;
    std::u16string before, upto, shown = display;
    bool bar = true;
    if (m_Text.empty()) {
        upto = u" ";
        shown = u" ";
    } else if (m_SelStart >= length) {
        before = display;
        upto = display + u" ";
    } else if (m_SelStart == m_SelEnd) {
        before = display.substr(0, start);
        upto = display.substr(0, std::min(end + 1, display.size()));
    } else {
        before = display.substr(0, start);
        upto = display.substr(0, end);
        bar = false;
    }

    // Half the kerning between the glyphs either side of the caret.
    float kerning = 0.0f;
    if (m_SelStart > 0 && m_SelStart < length) {
        int32_t offset = 0, preOffset = 0;
        if (font->GetGlyphOffsets(m_Text[start], &offset, nullptr) &&
            font->GetGlyphOffsets(m_Text[start - 1], nullptr, &preOffset))
            kerning = static_cast<float>(offset - preOffset) * 0.5f / ScreenWidth();
    }

    const math::Vec2 box(m_InnerSize.x - 2.0f * m_BorderSize.x, m_InnerSize.y);
    math::Vec2 f(0.0f, 0.0f), e(0.0f, 0.0f), r(0.0f, 0.0f), d(0.0f, 0.0f), o(0.0f, 0.0f), q(0.0f, 0.0f);
    font->GetTextExtentW(upto, box, f, e, MEASURE_FLAGS, nullptr);
    font->GetTextExtentW(shown, box, r, d, MEASURE_FLAGS | AlignFlags(), nullptr);
    if (before.empty())
        q = math::Vec2(0.0f, d.y);
    else
        font->GetTextExtentW(before, box, o, q, MEASURE_FLAGS, nullptr);

    const float caret = CaretWidth();
    if (bar) {
        m_CaretSize = math::Vec2(caret, e.y - f.y);
        m_CaretOffset = math::Vec2(kerning + r.x + q.x + m_BorderSize.x - 0.5f * caret, r.y);
    } else {
        m_CaretSize = math::Vec2(e.x - q.x, e.y - f.y);
        m_CaretOffset = math::Vec2(kerning + r.x + q.x + m_BorderSize.x, r.y);
    }
    m_LaidSelStart = m_SelStart;
    m_LaidSelEnd = m_SelEnd;
}

bool UIText::TrimToFit()
{
    Font* font = GetFont();
    if (!font) return false;
    bool trimmed = false;
    while (!m_Text.empty()) {
        math::Vec2 origin(0.0f, 0.0f), size(0.0f, 0.0f);
        int lines = 0;
        font->GetTextExtentW(m_Text, m_InnerSize, origin, size, 0x40, &lines);
        if (m_CanEditMultiline) {
            if (lines == 1 || m_InnerSize.y - m_BorderSize.y >= size.y) break;
        } else if (lines == 1 && size.x < 0.97f * m_InnerSize.x - 2.0f * m_BorderSize.x) {
            break;
        }
        // The fonts lay out no more than their first MAX_CHAR - 1 units, so
        // every longer text measures the same: it is cut there at once
        // instead of one unit at a time.
        const size_t laidOut = Font::MAX_CHAR - 1;
        if (m_Text.size() > laidOut)
            m_Text.resize(laidOut);
        else
            m_Text.pop_back();
        trimmed = true;
        if (m_Text.empty()) return true;
        // The text under the caret changed even where the selection did not.
        m_LaidSelStart = m_LaidSelEnd = -1;
        LayoutCaret();
    }
    return trimmed;
}

}  // namespace ui
