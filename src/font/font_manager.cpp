/*
 * Holds the fonts by name and draws queued texts in one pass. A print call formats its text at
 * once and stores it with position and colour in m_Queue; RenderQueue later settles the font,
 * prints the entries in order and empties the queue. The entries and m_pDefaultFont only point at
 * fonts, so both are cleared before a font leaves the set. Init registers the font files before it
 * makes the default font, and Shutdown undoes both.
 */
#include "font/font_manager.h"

#include <cstdarg>
#include <cstdio>

#include "font/bitmap_font.h"
#include "font/dx8_font.h"
#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "script/file_list.h"
#include "script/scripthelper.h"
#include "util/log.h"
#include "win32/windows.h"

namespace {

Font* MakeSystemFont(const std::string& name) { return new DX8Font(name); }

}  // namespace

FontManager& FontManager::Instance()
{
    static FontManager s_Manager;
    return s_Manager;
}

// Runs on the first call of Instance, so the font factory is not set from here before then.
FontManager::FontManager() : num::NamedSet<Font*>(true, true) { Graphics::SetFontFactory(&MakeSystemFont); }

FontManager::~FontManager()
{
    Shutdown();
    m_Queue.clear();
}

bool FontManager::Init(const std::string& face, int width, uint32_t height, int)
{
    script::FileList files;
    files.Build("fonts/*.ttf");
    for (int i = 0; i < files.GetFileC(); ++i) {
        const std::string file = files.GetFileName(i);
        // The call returns the number of fonts added, so 0 means failure; only files that
        // registered are kept for Shutdown to remove.
        if (AddFontResourceA(file.c_str()) > 0) {
            m_FontFiles.push_back(file);
            continue;
        }
        LOG_MSG(util::MSG_WARNING) << "Unable to register font file " << file;
        // A font the data ships that is no font leaves its texts in another
        // face, or none: said, not only logged.
        const std::string why = script::WhyNotReadable(file);
        script::ReportFileFault(file, "did not load: " + (why.empty() ? std::string("it holds no font") : why),
                                "texts in its faces show in another face, or not at all");
    }
    // Comes after the files are registered, so the face can be one of theirs. A null result leaves
    // no default, and RenderQueue then looks for a replacement.
    SetDefaultFont(CreateSystemFont("Default", face, width, height, false, 0, 0, 0));
    return true;
}

bool FontManager::Shutdown()
{
    // Pointers to the fonts go before the fonts do. Queued texts stay, with a null font, and a
    // second call finds the lists already empty.
    m_pDefaultFont = nullptr;
    ForgetQueued(nullptr);
    ClearSet();
    Changed();
    for (const std::string& file : m_FontFiles) RemoveFontResourceA(file.c_str());
    m_FontFiles.clear();
    return true;
}

Font* FontManager::CreateSystemFont(const std::string& name, const std::string& face, int width, uint32_t height,
                                    bool dropShadow, int, int weight, uint32_t charSet)
{
    if (name.empty() || face.empty()) return nullptr;
    if (Font* existing = GetElement(name)) return existing;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create font " << name << ": there is no graphics device";
        return nullptr;
    }
    Font* font = graphics->CreateFont(name);
    if (!font) return nullptr;
    font->Create(face, width, height, weight, charSet, dropShadow);
    AddElement(name, font);
    Changed();
    return font;
}

Font* FontManager::CreateBitmapFont(const std::string& name, const std::string& file)
{
    if (Font* existing = GetElement(name)) return existing;
    BitmapFont* font = new BitmapFont(name);
    font->Init(file, 0, 0, false, false, 900);
    // A font the set refuses is not owned by it, so it is deleted here.
    if (!AddElement(name, font)) {
        delete font;
        return nullptr;
    }
    Changed();
    return font;
}

void FontManager::GetFontList(std::vector<Font*>& fonts) const
{
    ForEach([&fonts](Font* font) { fonts.push_back(font); });
}

bool FontManager::AddFont(const std::string& name, Font* font)
{
    if (!font || ElementExists(name) || !AddElement(name, font)) return false;
    Changed();
    return true;
}

void FontManager::RemoveFont(const std::string& name, bool deleteFont)
{
    Font* font = GetElement(name);
    if (!font) return;
    // Both references go while the pointer is still good, and with deleteFont false too, since the
    // manager no longer holds the font.
    if (font == m_pDefaultFont) m_pDefaultFont = nullptr;
    ForgetQueued(font);
    RemoveElement(name, deleteFont);
    Changed();
}

void FontManager::SetDefaultFont(Font* font)
{
    if (font == m_pDefaultFont) return;
    m_pDefaultFont = font;
    Changed();
}

// A queued text drawn with a font the manager no longer holds is drawn with
// the default font instead; null forgets every font.
void FontManager::ForgetQueued(const Font* font)
{
    for (QueuedText& entry : m_Queue)
        if (!font || entry.pFont == font) entry.pFont = nullptr;
}

void FontManager::OnDeviceLost()
{
    ForEach([](Font* font) { font->OnDeviceLost(); });
}

void FontManager::OnDeviceReset()
{
    if (!m_pDefaultFont) return;
    ForEach([](Font* font) { font->Recreate(); });
}

void FontManager::Queue(Font* font, const math::Vec2& position, const char* format, va_list args, bool centered)
{
    char buffer[FORMAT_BUFFER];
    // vsnprintf returns the full length without the terminator even when it had to cut: 1023 fits
    // the buffer, 1024 does not.
    const int written = std::vsnprintf(buffer, sizeof(buffer), format ? format : "", args);
    if (written < 0) {
        LOG_MSG(util::MSG_ERROR) << "Unable to format text " << (format ? format : "");
        return;
    }
    size_t length = static_cast<size_t>(written);
    if (length >= FORMAT_BUFFER) {
        length = lang::CutUtf8(buffer, length, FORMAT_BUFFER - 1);
        buffer[length] = '\0';
        LOG_MSG(util::MSG_WARNING) << "Text of " << written << " bytes cut to " << static_cast<int>(length);
    }
    // The colour is taken now, so a later SetPrintColor affects only texts queued after it.
    QueuedText entry{std::string(buffer, length), font, position, m_PrintColor};
    if (centered) {
        Font* measure = font ? font : m_pDefaultFont;
        if (measure) {
            // The zeros matter when measuring writes nothing, as GetTextExtentW does for an empty
            // text: the position then stays as given.
            math::Vec2 origin(0.0f, 0.0f), size(0.0f, 0.0f);
            measure->GetTextExtent(entry.Text, math::Vec2(1.0f, 1.0f), origin, size, 0x40, nullptr);
            // A text measuring 120 by 20 centred on (400, 300) is stored at (340, 290).
            entry.Position = math::Vec2(position.x - size.x * 0.5f, position.y - size.y * 0.5f);
        }
    }
    m_Queue.push_back(entry);
}

void FontManager::Printf(const math::Vec2& position, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Queue(nullptr, position, format, args, false);
    va_end(args);
}

void FontManager::Printf(Font* font, const math::Vec2& position, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Queue(font, position, format, args, false);
    va_end(args);
}

void FontManager::PrintfCentered(const math::Vec2& position, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Queue(nullptr, position, format, args, true);
    va_end(args);
}

// Passing the default explicitly ties the entry to the font that measured it; the overload without
// a font stores null and is drawn with whatever is the default by then.
void FontManager::PrintfCentered(Font* font, const math::Vec2& position, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measured and queued with the default font when none is given.
    Queue(font ? font : m_pDefaultFont, position, format, args, true);
    va_end(args);
}

Font* FontManager::RenderQueue()
{
    // With no fonts at all the queue is kept and null returned; otherwise the replacement found
    // here stays the default for later calls.
    if (!m_pDefaultFont) {
        LOG_MSG(util::MSG_WARNING) << "Invalid default font!";
        if (GetElementCount() == 0) {
            LOG_MSG(util::MSG_WARNING) << "No valid fonts!!";
            return nullptr;
        }
        Font* fallback = GetElement("SmallFont");
        SetDefaultFont(fallback ? fallback : GetElementByIndex(0));
    }
    for (const QueuedText& entry : m_Queue) {
        Font* font = entry.pFont ? entry.pFont : m_pDefaultFont;
        font->Print(entry.Text, entry.Position, math::Vec2(1.0f, 1.0f), 0, entry.Color, false);
    }
    m_Queue.clear();
    // A print colour lasts until the queue is drawn, then falls back to its initial value.
    m_PrintColor = 0xFFFFFFFF;
    m_pDefaultFont->OnQueueDrawn();
    return m_pDefaultFont;
}
