// The engine's loaders of Lua-described data. The first byte picks the kind;
// the rest builds a small script: eight tables, then assignments into them
// of keys of that kind's format, numbers, texts, other tables (so nesting and
// cycles) and indices from 1 to 2^30 (so sparse tables with huge borders),
// fills that name one table from up to 65,536 slots of another (so one table
// shared by many, as a data file's loop makes it), and last the kind's globals
// taken from the first tables. The fills together write at most 2^20 slots
// and nothing else loops or calls, so what the script costs stays small; what
// the loader then makes of the shared tables is what is under test.
//   input: kind, then operations of an opcode byte and its operand bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "application/credit_state.h"
#include "application/game_app.h"
#include "application/game_script.h"
#include "audio/audio.h"
#include "audio/audio_set.h"
#include "background/bg_scene.h"
#include "bass/testing.h"
#include "bones/biped_anim_manager.h"
#include "bones/biped_instance.h"
#include "bones_play.h"
#include "font/bitmap_font.h"
#include "fuzz_common.h"
#include "gameflow/ui_popup_animations.h"
#include "lang/tables/strman.h"
#include "part2d/particle_system.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_skin.h"
#include "ui/ui_widget.h"
#include "util/file_io.h"
#include "vfx/softbody.h"

namespace {

typedef std::vector<const char*> Words;

struct Kind {
    const char* name;
    Words globals;  // taken from the tables T[1], T[2], ...
    Words keys;
    // The first this many globals are whole tables; the later ones values
    // (the first entry of their table).
    size_t tableGlobals = 1;
};

// The keys each loader reads, and the type names it tells apart.
const Kind KINDS[] = {
    {"panel.ui",
     {"Panel"},
     {"Type", "Name", "Pos", "Size", "Children", "Active", "Additive", "AutoColumnWidth", "AutoRowHeight",
      "BROffset", "BlockAll", "BorderSize", "CanDrag", "CanEdit", "CanEditMultiline", "CanScrollHorz",
      "CanScrollVert", "CanSort", "CheckedImg", "ClampSize", "Clip", "Color", "ColumnC", "ColumnColor",
      "ColumnFont", "ColumnHeaders", "ColumnSpacing", "CoversCompletely", "DataColor", "DataFont",
      "DisableClickSound", "DisableOverSound", "DisableText", "DoNotPushToFront", "DropBG", "DropButton",
      "EnableMultiSelect", "EndDragScript", "FlashMovie", "FlipFade", "Flipped", "Font", "GraphColumnAdditive",
      "GraphColumnColor", "GraphColumnEvery", "GraphColumnWidth", "GraphFillAdditive", "GraphFillColor",
      "GraphLevelHeight", "GraphLevelYShift", "GraphMarkSize", "GraphPointAdditive", "GraphPointColor",
      "GraphPointSize", "HJust", "HeightAxeleration", "HeightSpeed", "HorizProgress", "HorzScrollBar", "IsChecked",
      "IsPassword", "LineWidth", "ListType", "Looping", "MaxInput", "MouseClick", "MouseOff", "MouseOver", "Next",
      "Nodes", "Options", "PlaySoundEvent", "Points", "Progress", "ProgressEmpty", "ProgressFull", "ProgressType",
      "Range", "RangeAuto", "Rotation", "RowHeight", "RowSpacing", "SegmentAdditive", "SegmentColor",
      "SegmentImage", "Skin", "SkinElement", "SliderIcon", "SliderValue", "StartDragScript", "TLOffset", "Text",
      "TextColor", "Tip", "UV1", "UV2", "UncheckedImg", "Underline", "UseMask", "VJust", "VariableHeight",
      "VertScrollBar", "WeeksCount", "ZeroHeight", "widget", "calendar", "checkbox", "drag", "dropdown",
      "flexeffect", "graph", "list", "movie", "multiline", "polyline", "progress", "slider", "verslider"}},
    {"sprites.lua",
     {"Sprites"},
     {"Name", "ImageFile", "SpriteC", "FrameTime", "ClipX", "ClipY", "FlipU", "FlipV", "Force", "Localized"}},
    {"skin.lua",
     {"Skin"},
     {"Name", "ClampSize", "MouseOff", "MouseOver", "MouseClick", "TL", "TC", "TR", "CL", "CC", "CR", "BL", "BC",
      "BR"}},
    {"font.lua",
     {"Font", "Img", "Offset"},
     {"Glyph", "GlyphID", "PreOffset", "Offset", "Img", "x", "y", "w", "h", "u1", "v1", "u2", "v2"}},
    {"strings.lua", {"Strings"}, {"Strings"}},
    {"bank.lua", {"SoundBank"}, {"Name", "Filename", "PitchRand", "SoundBias"}},
    {"segments.lua", {"AudioSegments"}, {"Name", "File", "Order", "Row", "Bias"}},
    {"effect.p2d",
     {"Part2D"},
     {"Action", "Additive", "Amplitude", "AttractorType", "BounceForce", "ClosePath", "Color", "Destination",
      "Force", "Forces", "FuzzyBirth", "GenRate", "Group", "Height", "Image", "IsSecondary", "Lifespan",
      "LockRect", "LockSize", "Magnitude", "MaxC", "MaxSpeed", "MinSpeed", "MinSpeedMag", "Offset", "PartDie",
      "Probability", "RenderDebug", "SizeFromMax", "SizeFromMin", "SizeToMax", "SizeToMin", "Speed",
      "SteeringForce", "StretchSpeed", "TriggerIndex", "Type", "attractor", "bounce", "kill", "killplane",
      "linear", "path", "sphereex", "steer"}},
    {"body.sbd",
     {"Softbody"},
     {"Image", "Type", "Clamping", "Width", "Height", "Tilt", "Mass", "SpringStrength", "Gravity", "Friction",
      "SpringTension", "StartTime", "CanOverlap", "HasFloor", "Force", "Forces", "Acceleration", "Amplitude",
      "Delay", "Duration", "HorzScale", "Smoothening", "TimeScale", "cloth", "paper", "rigid", "wave", "wind",
      "top", "left", "right", "bottom"}},
    {"level.lua",
     {"BGScene"},
     {"Additive", "Alpha", "Background", "BackgroundImg", "BackgroundTiles", "Biped", "Dir", "Flipped", "Height",
      "ID", "Img", "Info", "Max", "Min", "Nodes", "PartSys", "Paths", "Pos", "Rot", "Rotation", "Size",
      "Softbody", "Sort", "SpriteImg", "TileSize", "Type", "Waypoints", "Width", "x", "y"}},
    {"skin.bsk", {"Character"}, {"BodyPart", "Sort", "SortFlipped", "Sprite", "Name", "Image"}},
    {"anim.sbp",
     {"AnimationData"},
     {"Name", "Height", "DefaultImg", "DefaultsortL", "DefaultsortR", "Frames", "Pos", "Rot", "Visible"}},
    // The animation names are keys too, so the name lists can name the tables.
    {"popup_anim.lua",
     {"StartAnimations", "EndAnimations", "Show", "Hide"},
     {"Duration", "Pos", "From", "To", "Anim", "XFade", "Show", "Hide"},
     4},
    {"config.ini", {"Config"}, {"SaveFile", "ForceLang", "Fullscreen"}},
    {"scripts/credits.lua", {"CREDITS"}, {"*", "*Credits"}},
    {"fonts.lua",
     {"FONTS"},
     {"english", "default", "german", "MapTo", "Name", "Bitmap", "Face", "Border", "HasDropShadow", "Width",
      "Height", "Weight", "Color"}},
};
const int KIND_COUNT = static_cast<int>(sizeof(KINDS) / sizeof(KINDS[0]));

// Texts besides the keys: empty, odd and the names of files that exist in
// the scratch folder (a sound, an image) or do not.
const Words TEXTS = {"", "x", "*", "%s%s%n", "missing.tga", "missing.wav", "sound.wav", "image.tga", "..", "/"};
const char* const NUMBERS[] = {"0",    "1",     "-1",    "2",      "3",          "0.5",        "-0.25",
                               "7",    "17",    "100",   "255",    "1000",       "65536",      "100000",
                               "1e9",  "-1e9",  "1e300", "(0/0)", "(1/0)",      "(-1/0)",     "2147483647",
                               "-2147483648", "4294967296", "1e-30", "65000", "0.001", "12", "64"};
const int TABLES = 8;
const int MAX_FILLED = 1 << 20;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_At < m_Size; }
    uint8_t Next() { return m_At < m_Size ? m_Data[m_At++] : 0; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

std::string Quote(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

std::string Script(const Kind& kind, Reader& in)
{
    auto table = [&in] { return "T[" + std::to_string(in.Next() % TABLES + 1) + "]"; };
    auto key = [&in, &kind] { return "[" + Quote(kind.keys[in.Next() % kind.keys.size()]) + "]"; };
    auto index = [&in] {
        const uint8_t b = in.Next();
        // Mostly small indices; the rest powers of two and their neighbours.
        if (b < 160) return "[" + std::to_string(b % 16 + 1) + "]";
        const int power = b % 31;
        const int64_t base = int64_t{1} << power;
        return "[" + std::to_string(base + (b % 3) - 1 + (power == 0 ? 1 : 0)) + "]";
    };
    auto number = [&in] { return std::string(NUMBERS[in.Next() % (sizeof(NUMBERS) / sizeof(NUMBERS[0]))]); };
    auto text = [&in, &kind] {
        const uint8_t b = in.Next();
        if (b & 1) return Quote(kind.keys[(b >> 1) % kind.keys.size()]);
        return Quote(TEXTS[(b >> 1) % TEXTS.size()]);
    };
    std::string s = "local T = {} for i = 1, " + std::to_string(TABLES) + " do T[i] = {} end\n";
    int filled = 0;
    while (in.More()) {
        const uint8_t op = in.Next();
        if ((op & 0xF0) == 0xF0) {
            const std::string target = table();
            const std::string shared = table();
            const int count = std::min(1 << (in.Next() % 17), MAX_FILLED - filled);
            filled += count;
            s += "for i = 1, " + std::to_string(count) + " do " + target + "[i] = " + shared + " end\n";
            continue;
        }
        const std::string target = table();
        const std::string slot = (op & 8) ? index() : key();
        std::string value;
        switch (op % 8) {
        case 0:
        case 1: value = number(); break;
        case 2:
        case 3: value = text(); break;
        case 4:
        case 5: value = table(); break;
        case 6: value = (in.Next() & 1) ? "true" : "false"; break;
        default: value = "{ " + number() + ", " + number() + " }"; break;
        }
        s += target + slot + " = " + value + "\n";
    }
    for (size_t g = 0; g < kind.globals.size(); ++g) {
        // A kind's later globals are values (the font's image and spacing):
        // they take the first entry of their table.
        s += kind.globals[g];
        s += g < kind.tableGlobals ? " = T[" + std::to_string(g + 1) + "]\n" : " = T[" + std::to_string(g + 1) + "][1]\n";
    }
    return s;
}

void WriteText(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The application as far as "config.ini" goes: no window, no save store.
class ConfigApp : public GameApp {
public:
    ConfigApp() : GameApp(nullptr) {}
    GameRMS* CreateRMS() override { return nullptr; }
};

}  // namespace

// The scripts and the files they name are made in a scratch folder that is
// the working folder only while an input loads (libFuzzer's own paths are
// relative to the folder it started in).
struct Folders {
    std::string home;
    std::string scratch;
};
Folders g_Folders;

bool EnterScratch() { return ::chdir(g_Folders.scratch.c_str()) == 0; }
void LeaveScratch()
{
    if (::chdir(g_Folders.home.c_str()) != 0) std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    char here[4096];
    if (!::getcwd(here, sizeof(here))) std::abort();
    g_Folders.home = here;
    g_Folders.scratch = fuzz::ScratchFolder() + "/tarvik_fuzz_loaders_" + std::to_string(::getpid());
    ::mkdir(g_Folders.scratch.c_str(), 0777);
    if (!EnterScratch()) std::abort();
    ::mkdir("scripts", 0777);
    // A one-frame 8-bit mono WAV and a 2 x 2 TGA the scripts may name.
    const uint8_t wav[] = {'R', 'I', 'F', 'F', 38, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1,
                           0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 2, 0, 0, 0, 0x80, 0x90};
    if (FILE* f = std::fopen("sound.wav", "wb")) {
        std::fwrite(wav, 1, sizeof(wav), f);
        std::fclose(f);
    }
    uint8_t tga[18 + 16] = {0, 0, 2};
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    if (FILE* f = std::fopen("image.tga", "wb")) {
        std::fwrite(tga, 1, sizeof(tga), f);
        std::fclose(f);
    }
    bass::UseNoSoundDevice(true);
    audio::Audio::Instance().Init("no_bank.lua");
    LeaveScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int which = data[0] % KIND_COUNT;
    const Kind& kind = KINDS[which];
    Reader in(data + 1, size - 1);
    if (!EnterScratch()) std::abort();
    WriteText(kind.name, Script(kind, in));
    switch (which) {
    case 0:
        ui::GetUIMan().AddPanel(kind.name);
        ui::GetUIMan().Tick(0.1f);
        ui::GetUIMan().ClearPanels();
        break;
    case 1: {
        ui::SpriteSet set;
        set.LoadSet(kind.name, false);
        break;
    }
    case 2:
        ui::UISkinManager::Instance().LoadSkins(kind.name);
        ui::UISkinManager::Instance().ClearSet();
        break;
    case 3: {
        BitmapFont f("fuzz");
        f.Load(kind.name);
        break;
    }
    case 4:
        lang::StrMan::Instance().LoadScript(kind.name);
        lang::StrMan::Instance().ClearSet();
        break;
    case 5:
        audio::Audio::Instance().LoadSoundBank(kind.name);
        audio::Audio::Instance().PlaySound("x", 1.0f);
        break;
    case 6:
        audio::Audio::Instance().LoadSegments(kind.name);
        audio::Audio::Instance().PlaySegment("x");
        break;
    case 7: {
        part2d::Part2D system;
        if (system.Load(kind.name)) {
            system.Generate(0.1f, math::Vec2(0, 0), math::Vec2(1, 1));
            system.Tick(0.1f);
        }
        break;
    }
    case 8: {
        vfx::SFXSoftbody body;
        if (body.Load(kind.name)) body.Tick(0.02f);
        break;
    }
    case 9: {
        background::BGScene scene;
        if (scene.Load(kind.name)) scene.Tick(0.1f);
        break;
    }
    case 10: {
        bones::BipedInstance biped;
        biped.LoadSkin(kind.name);
        break;
    }
    case 11: {
        // The tool's conversion: the description read, every key played,
        // the binary file built.
        bones::BipedAnimManager manager;
        if (!manager.LoadScript(kind.name)) break;
        fuzz::PlayAll(manager);
        util::MemoryFile memory;
        const bones::BipedAnimation* pAnimation = manager.GetAnimation("anim");
        if (pAnimation && memory.Open("Memfile", util::FILE_WRITE | util::FILE_BINARY))
            manager.WriteBinary(pAnimation, &memory);
        break;
    }
    case 12: {
        // A popup shown and hidden as the popup manager does it.
        gameflow::UIPopupAnimations& animations = gameflow::UIPopupAnimations::Instance();
        animations.Load(kind.name);
        ui::UIWidget panel(nullptr, "panel");
        animations.Play(&panel, animations.GetRandomStartAnimation(), 0.1f, false, ui::MoverFinishCallback());
        panel.Tick(0.5f);
        animations.Play(&panel, animations.GetRandomEndAnimation(), 0.0f, true, ui::MoverFinishCallback());
        for (int tick = 0; tick < 4; ++tick) panel.Tick(0.5f);
        panel.DeleteMovers();
        break;
    }
    case 13: {
        ConfigApp app;
        app.LoadConfig(kind.name);
        app.GetSaveFileName();
        break;
    }
    case 14: {
        CreditState credits(nullptr);
        credits.OnEnter();
        credits.Tick(8.0f);
        credits.OnExit();
        break;
    }
    default:
        script::ResetFonts(kind.name, (data[0] / KIND_COUNT) & 1 ? "german" : "english");
        break;
    }
    LeaveScratch();
    return 0;
}
