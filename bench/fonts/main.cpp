// A 2,000-word Latin paragraph and a Japanese paragraph laid out and drawn
// through DX8Font on the headless Direct3D 8 device, with a cold glyph cache
// (a new font each time) and a warm one, beside SDL_ttf wrapping and
// rendering the same text from the same font files onto an 800x600 surface.
// Prints milliseconds per paragraph and the ratios.
//
// `bench_fonts dx8` or `bench_fonts ttf` measures one side alone, so each
// side can have a process (and a heap) of its own; bench/fonts/sides.sh runs
// them in turn and prints the medians.
#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "d3d8/testing.h"
#include "font/dx8_font.h"
#include "font/font_manager.h"
#include "graphics/dx8_graphics.h"
#include "lang/lang_util.h"
#include "lang/rules.h"

namespace {

// Window and surface are the same size for both sides, and kCell is the line height in pixels that
// both are asked for.
const int kWidth = 800, kHeight = 600, kCell = 20;
const double kSeconds = 2.0;
const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// 2,000 words of made-up Latin-script text, in pieces the layout takes
// (fewer than 1024 units each), cut at spaces.
std::vector<std::string> LatinPieces()
{
    static const char* syllables[] = {"lo", "rem", "ip", "sum", "do", "lor", "sit", "a", "met", "con",
                                      "sec", "te", "tur", "ad", "pis", "cing", "e", "lit", "sed", "quis"};
    // A linear congruential generator whose product is meant to wrap at 32 bits. Its low bits
    // repeat after short periods, so only the upper 16 are used. The fixed seed gives the same
    // text at every run.
    uint32_t seed = 2024;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    // Begins with one empty piece, so that back() is valid for the first word.
    std::vector<std::string> pieces(1);
    for (int word = 0; word < 2000; ++word) {
        std::string w;
        const int parts = 1 + static_cast<int>(next() % 3);
        for (int i = 0; i < parts; ++i) w += syllables[next() % 20];
        // Sentences are twelve words long: word 0 of each gets a capital, by the ASCII distance of
        // 32 between the cases, and word 11 a full stop.
        if (word % 12 == 0) w[0] = static_cast<char>(w[0] - 32);
        if (word % 12 == 11) w += ".";
        // Counts the space as well, so a piece ends up with at most 999 characters. The text is
        // ASCII, so that is also its length in UTF-16 units.
        if (pieces.back().size() + w.size() + 1 >= 1000) pieces.emplace_back();
        if (!pieces.back().empty()) pieces.back() += ' ';
        pieces.back() += w;
    }
    return pieces;
}

// A Japanese paragraph of about 1,500 characters, in pieces of 300.
std::vector<std::string> JapanesePieces()
{
    const std::string sentence =
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。";
    // Cut as UTF-16 and not as UTF-8, where a cut after a number of bytes could split a character.
    // These characters take one unit each.
    const std::u16string one = lang::ToUnicode(sentence);
    std::u16string all;
    while (all.size() < 1500) all += one;
    std::vector<std::string> pieces;
    // substr stops at the end of the text, so the last piece may be shorter than 300.
    for (size_t at = 0; at < all.size(); at += 300) pieces.push_back(lang::FromUnicode(all.substr(at, 300)));
    return pieces;
}

double MillisecondsPerRun(const std::function<void()>& run)
{
    using Clock = std::chrono::steady_clock;
    // Also what makes the warm figures warm: for a font kept between runs, this run fills its
    // glyph cache.
    run();  // once outside the figure
    int runs = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    // Only whole runs count, and the last may go past the limit: 3 runs that end at 2.1 s give 700
    // ms each. At least one run is timed however slow it is.
    while (elapsed < kSeconds) {
        run();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return elapsed * 1000.0 / runs;
}

// Owns the window handler and the application through plain pointers. Open builds handler,
// application and device in that order, each needing the one before; Close takes them down in
// reverse, with the fonts first. Draw is valid only between the two.
struct Engine {
    WindowHandlerWin32* handler = nullptr;
    GameApp* app = nullptr;

    bool Open()
    {
        handler = new WindowHandlerWin32(nullptr);
        if (!handler->CreateAppWindow("TarvikFontBench", "Font bench", 0, 0, kWidth, kHeight)) return false;
        app = new GameApp(handler);
        return handler->InitGraphics() && Graphics::Instance()->CreateDevice(kWidth, kHeight, false, false);
    }
    void Close()
    {
        FontManager::Instance().Shutdown();
        Graphics::Destroy();
        delete app;
        delete handler;
    }
    void Draw(DX8Font& font, const std::vector<std::u16string>& pieces)
    {
        Graphics* g = Graphics::Instance();
        g->BeginFrame();
        g->SetDefaultRenderStates();
        g->Clear(0xFF202030, 1.0f, 0, true, false, false);
        // Each piece starts at the same top left corner, so the pieces overlap. Ttf::Draw does the
        // same, which keeps the work on both sides alike.
        for (const std::u16string& piece : pieces)
            font.PrintW(piece, math::Vec2(0.01f, 0.01f), math::Vec2(0.97f, 0.98f), 0, 0xFFFFFFFF);
        g->EndFrame();
        // Called inside Draw so that its cost falls within the timed run and not into the next
        // one.
        d3d8::Finish(Dx8Graphics::Instance()->GetD3DDevice());
    }
};

struct Ttf {
    SDL_Surface* target = nullptr;
    void Draw(TTF_Font* font, const std::vector<std::string>& pieces)
    {
        SDL_FillRect(target, nullptr, 0xFF202030);
        const SDL_Color white = {255, 255, 255, 255};
        for (const std::string& piece : pieces) {
            // Wraps at 800 * 97 / 100 = 776 pixels, the 0.97 of the width that Engine::Draw
            // passes. The result is a new surface for each piece, and making and freeing it is
            // part of the time.
            SDL_Surface* text = TTF_RenderUTF8_Blended_Wrapped(font, piece.c_str(), white, kWidth * 97 / 100);
            if (!text) continue;
            // The same corner as 0.01 of 800 and of 600 on the other side. The blit takes only the
            // position from this rectangle.
            SDL_Rect at = {8, 6, 0, 0};
            SDL_BlitSurface(text, nullptr, target, &at);
            SDL_FreeSurface(text);
        }
    }
};

// The em size SDL_ttf needs for the cell height GDI gives a positive height.
int EmForCell(const char* file, int cell)
{
    // Measures the line height at size 100 and scales it down, as height grows in step with size.
    // A height of 117 gives 20 * 100 / 117 = 17, rounded down. If the font does not open or
    // reports no height, the cell height itself is used.
    TTF_Font* probe = TTF_OpenFont(file, 100);
    if (!probe) return cell;
    const int height = TTF_FontHeight(probe);
    TTF_CloseFont(probe);
    return height > 0 ? cell * 100 / height : cell;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string side = argc > 1 ? argv[1] : "both";
    if (side != "both" && side != "dx8" && side != "ttf") {
        std::fprintf(stderr, "usage: bench_fonts [both|dx8|ttf]\n");
        return 2;
    }
    // Each side is on unless the other was asked for alone, so "both" turns on both.
    const bool dx8 = side != "ttf", sdl = side != "dx8";
    // SDL reads this when its video starts, so it is set before either side is opened. A driver
    // chosen by the user is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    Engine engine;
    if (dx8 && !engine.Open()) {
        std::fprintf(stderr, "bench_fonts: no device\n");
        return 1;
    }
    if (sdl && TTF_Init() != 0) {
        std::fprintf(stderr, "bench_fonts: no SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }
    Ttf ttf;
    if (sdl) ttf.target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);

    // One text with the font named twice: `face` and `charSet` for DX8Font, `file` for SDL_ttf.
    // Both must mean the same font, or the ratio compares different glyphs.
    struct Paragraph {
        const char* name;
        const char* language;
        const char* face;
        uint32_t charSet;
        const char* file;
        std::vector<std::string> pieces;
    };
    const Paragraph paragraphs[] = {
        {"Latin, 2,000 words", "english", "DejaVu Sans", 0, DEJAVU, LatinPieces()},
        {"Japanese, 1,500 characters", "japanese", "IPAGothic", 128, IPA_GOTHIC, JapanesePieces()},
    };
    std::printf("%d-pixel cells at %dx%d, %.0f s per figure, milliseconds per paragraph\n", kCell, kWidth, kHeight,
                kSeconds);
    for (const Paragraph& p : paragraphs) {
        lang::Rules::Instance().SetLanguage(p.language);
        // Converted before any timing, since PrintW takes UTF-16 while SDL_ttf takes the UTF-8 as
        // it is.
        std::vector<std::u16string> pieces;
        for (const std::string& piece : p.pieces) pieces.push_back(lang::ToUnicode(piece));

        double cold = 0, warm = 0, ttfCold = 0, ttfWarm = 0;
        if (dx8) {
            // The font is made and destroyed within each run, so every run starts without glyphs
            // and pays for Create too. The SDL_ttf cold run opens and closes its file in the same
            // way.
            cold = MillisecondsPerRun([&] {
                DX8Font font("bench");
                font.Create(p.face, 0, kCell, 400, p.charSet, false);
                engine.Draw(font, pieces);
            });
            // Kept over all the runs of its figure and destroyed at the end of this block, well
            // before engine.Close.
            DX8Font warmFont("bench");
            warmFont.Create(p.face, 0, kCell, 400, p.charSet, false);
            warm = MillisecondsPerRun([&] { engine.Draw(warmFont, pieces); });
        }
        if (sdl) {
            const int em = EmForCell(p.file, kCell);
            ttfCold = MillisecondsPerRun([&] {
                TTF_Font* font = TTF_OpenFont(p.file, em);
                ttf.Draw(font, p.pieces);
                TTF_CloseFont(font);
            });
            TTF_Font* warmTtf = TTF_OpenFont(p.file, em);
            ttfWarm = MillisecondsPerRun([&] { ttf.Draw(warmTtf, p.pieces); });
            TTF_CloseFont(warmTtf);
        }

        // The ratios are SDL_ttf's time over DX8Font's, so above 1 means DX8Font is faster: 30 ms
        // against 10 ms prints 3.00. They need both sides, so a run of one side prints only its
        // times.
        if (dx8 && sdl)
            std::printf("%-28s DX8Font cold %8.2f  warm %8.2f   SDL_ttf cold %8.2f  warm %8.2f   ratio SDL_ttf/DX8Font "
                        "cold %.2f  warm %.2f\n",
                        p.name, cold, warm, ttfCold, ttfWarm, ttfCold / cold, ttfWarm / warm);
        else if (dx8)
            std::printf("%-28s DX8Font cold %8.2f  warm %8.2f\n", p.name, cold, warm);
        else
            std::printf("%-28s SDL_ttf cold %8.2f  warm %8.2f\n", p.name, ttfCold, ttfWarm);
    }
    if (sdl) {
        SDL_FreeSurface(ttf.target);
        TTF_Quit();
    }
    if (dx8) engine.Close();
    return 0;
}
