#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "font/font.h"
#include "font/font_manager.h"
#include "graphics/graphics_util.h"
#include "graphics/image.h"
#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/frame_scope.h"
#include "util/log.h"

namespace console {

namespace {
const uint32_t KEY_BACKSPACE = 8;
const uint32_t KEY_ENTER = 13;
const uint32_t KEY_UP = 38;
const uint32_t KEY_DOWN = 40;
const uint32_t KEY_INSERT = 45;
const uint32_t KEY_F11 = 122;

// The singleton while it lives; the log's lines go to it.
Console* s_pSingleton = nullptr;

// Where the lines start, and the width they wrap at, in screen units.
const float LINE_LEFT = 0.02f;
const float LINE_WIDTH = 1.0f - LINE_LEFT;

// What of a line the text path converts whole: fewer bytes than
// lang::UNICODE_C, cut at a character. A longer one would be cut with a
// warning at every frame, and each warning is one more console line. A log
// line keeps its beginning; the typed line its end, where the typing goes.
std::string Shown(const std::string& text, bool keepEnd)
{
    const size_t most = lang::UNICODE_C - 1;
    if (text.size() <= most) return text;
    if (!keepEnd) return text.substr(0, lang::CutUtf8(text.data(), text.size(), most));
    size_t from = text.size() - most;
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    return text.substr(from);
}
}  // namespace

Console& GetConsole()
{
    static Console console;
    s_pSingleton = &console;
    return console;
}

Console::Console()
    : m_Open(false),
      m_Disabled(false),
      m_Echo(true),
      m_pState(nullptr),
      m_PromptPos(0.4f),
      m_BackgroundHeight(0.45f),
      m_TextHeight(0.35f),
      m_HistoryIndex(0)
{
    util::Log::Instance().SetCallback(&Console::OnLogLine);
}

Console::~Console()
{
    // A log line written after the console is gone must not reach it. The
    // callback feeds the singleton, so another console going away leaves it
    // in place while the singleton lives.
    util::Log& log = util::Log::Instance();
    const bool singletonLives = s_pSingleton && s_pSingleton != this;
    if (!singletonLives && log.GetCallback() == &Console::OnLogLine) log.SetCallback(nullptr);
    if (s_pSingleton == this) s_pSingleton = nullptr;
    Shutdown();
}

bool Console::Init(const std::string& scriptFile, const std::string& unused)
{
    Shutdown();
    m_ScriptFile = scriptFile;
    m_pState = script::CreateState();
    if (!m_pState) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create the console's Lua state";
        return false;
    }
    std::string error;
    if (!script::LoadScriptFile(m_pState, scriptFile, &error)) {
        LOG_MSG(util::MSG_WARNING) << "Unable to open Console file " << scriptFile;
        script::ReportFileFault(scriptFile, "did not load: " + error,
                                "the game runs without it: the functions and the layout it defines are not there");
    }
    if (Graphics* graphics = Graphics::Instance()) m_pBackground = graphics->LoadImage("ui_img/blue.png");
    m_TextHeight = script::GetGlobalFloat(m_pState, "Console", "TextHeight", m_TextHeight);
    m_PromptPos = script::GetGlobalFloat(m_pState, "Console", "PromptPos", m_PromptPos);
    m_BackgroundHeight = script::GetGlobalFloat(m_pState, "Console", "BackgroundHeight", m_BackgroundHeight);
    script::ReportWrongKinds(m_pState, scriptFile);
    RegisterLua(m_pState->GetCState());
    return true;
}

void Console::Shutdown()
{
    if (m_pState) {
        // Closing the state runs the scripts' finalizers, and they may call
        // anything. They run as scripts inside engine code do
        // (util::FrameScope): a frame they ask for is drawn as the screen
        // stands, and the widgets they delete wait for the UI's next end of
        // frame or its shutdown. Script text sent here meanwhile (a mover's
        // or a screen's script) is refused: the state is half gone.
        LuaPlus::LuaState* state = m_pState;
        m_pState = nullptr;
        m_Closing = true;
        {
            util::FrameScope closing;
            script::CloseState(state);
        }
        m_Closing = false;
    }
    delete m_pBackground;
    m_pBackground = nullptr;
    // Without its state the console has nothing to run a typed line in: it
    // closes, forgets the line half typed, and takes the keyboard no more. A
    // game started again in the same process finds it closed and empty, as
    // the first did.
    m_Open = false;
    m_Input.clear();
}

void Console::Execute(const std::string& text) { Run(text); }

bool Console::Run(const std::string& text)
{
    if (m_Closing && !text.empty())
        LOG_MSG(util::MSG_WARNING) << "Script not run: the console's Lua state is closing: " << Shown(text, false);
    if (!m_pState || text.empty()) return true;
    // A chunk that does not compile or stops on an error is reported with
    // Lua's message at the script level: a typed line, an event, delayed or
    // transition script that fails leaves its trace here and in the log.
    const bool ran = m_pState->DoString(text.c_str()) == 0;
    if (!ran) LOG_MSG(util::MSG_SCRIPT) << m_pState->GetLastError();
    if (m_Echo) AddLine(text);
    return ran;
}

void Console::CallHook(const std::string& call)
{
    if (Run(call)) return;
    // A script that did not load was said already (each file once).
    script::ReportFileFault(m_ScriptFile, "failed as the game called " + call + ": " + m_pState->GetLastError(),
                            "the game goes on without what the function sets up");
}

void Console::ExecuteF(const char* format, ...)
{
    if (!format) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof(buffer)) {
        va_end(copy);
        Execute(buffer);
        return;
    }
    // A longer command runs whole rather than cut in the middle of a token.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    Execute(big.data());
}

void Console::Render()
{
    FontManager& fonts = FontManager::Instance();
    Font* font = fonts.GetDefaultFont();
    if (m_Disabled || !m_Open || !font) return;
    Graphics* graphics = Graphics::Instance();
    if (m_pBackground && graphics) {
        m_pBackground->Update();
        m_pBackground->SetTexture(0);
        ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
        const unsigned count = GraphicsUtil::BuildQuad(math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, m_BackgroundHeight),
                                                       math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), 0xFFFFFFFF,
                                                       vertices);
        graphics->SetRenderState(Graphics::RS_SRC_BLEND, Graphics::BLEND_SRCALPHA);
        graphics->SetRenderState(Graphics::RS_DEST_BLEND, Graphics::BLEND_INVSRCALPHA);
        graphics->DrawArray(vertices, count, Graphics::PRIM_TRIANGLELIST);
    }
    const float height = font->GetHeight();
    const float fivePixels = 5.0f * g_InvScreenH;
    float y = m_TextHeight;
    // Measuring and printing may log (a glyph the font lacks), and every log
    // line lands in m_Lines: the lines are drawn from a copy, so no string in
    // the font's hands is swapped or freed by a line added meanwhile.
    const std::vector<std::string> lines = m_Lines;
    for (size_t i = lines.size(); i-- > 0 && y > 0.0f;) {
        const std::string line = Shown(lines[i], false);
        math::Vec2 position(0.0f, 0.0f), size(0.0f, 0.0f);
        // Measured and printed in the same box, which ends where the screen
        // does: a long line wraps with no character past the right edge.
        font->GetTextExtent(line, math::Vec2(LINE_WIDTH, 0.0f), position, size, 64, nullptr);
        y -= size.y - fivePixels;
        font->Print(line, math::Vec2(LINE_LEFT, y), math::Vec2(LINE_WIDTH, 1.0f), 64,
                    PackColorARGB(255, 255, 255, 255));
    }
    // The typed text is data, never a format.
    fonts.Printf(math::Vec2(0.01f, m_BackgroundHeight - height), "%s", Shown(m_Input, true).c_str());
    fonts.RenderQueue();
}

void Console::AddLine(const std::string& text)
{
    if (text.empty()) return;
    std::string line = text;
    if (line.back() == '\n') line.pop_back();
    m_Lines.push_back(line);
    while (m_Lines.size() > MAX_LINES) m_Lines.erase(m_Lines.begin());
}

void Console::OnLogLine(const char* text)
{
    if (text) GetConsole().AddLine(text);
}

void Console::BindKey(int key, const std::string& command)
{
    for (KeyBinding& binding : m_KeyBindings) {
        if (binding.m_Key == key) {
            binding.m_Command = command;
            return;
        }
    }
    m_KeyBindings.push_back(KeyBinding{key, command});
}

void Console::OnKeyDown(input::KeyRecord* key)
{
    if (!key) return;
    const uint32_t code = static_cast<uint32_t>(key->code);
    // A bound command may bind keys itself, so the list is walked by index.
    for (size_t i = 0; i < m_KeyBindings.size(); ++i)
        if (m_KeyBindings[i].m_Key == key->code) {
            const std::string command = m_KeyBindings[i].m_Command;
            Execute(command);
        }
    if (m_Disabled) return;
    if (!m_Open) {
        if (code == KEY_F11) m_Open = true;
        return;
    }
    switch (code) {
    case KEY_BACKSPACE:
        if (!m_Input.empty()) m_Input.pop_back();
        break;
    case KEY_ENTER: {
        const std::string entered = m_Input;
        AddLine(entered);
        Execute(entered);
        m_History.push_back(entered);
        m_HistoryIndex = static_cast<uint32_t>(m_History.size());
        m_Input.clear();
        break;
    }
    case KEY_UP:
        if (m_HistoryIndex > 0) {
            --m_HistoryIndex;
            m_Input = m_History[m_HistoryIndex];
        }
        break;
    case KEY_DOWN:
        if (m_History.size() - m_HistoryIndex > 1) {
            ++m_HistoryIndex;
            m_Input = m_History[m_HistoryIndex];
        }
        break;
    case KEY_INSERT:
        if (input::IsShiftDown()) {
            std::string text;
            if (input::GetClipboardText(text)) m_Input += text;
        }
        break;
    case KEY_F11: m_Open = false; break;
    default: break;
    }
}

void Console::OnChar(int32_t code)
{
    if (!m_Open || m_Disabled) return;
    if (code >= 32 && code <= 127) m_Input.push_back(static_cast<char>(code));
}

}  // namespace console
