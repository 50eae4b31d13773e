/*
 * Drives the gameswf player end to end: a test composes a movie with the swftest writer, saves it
 * to disk, loads it through player::load_file and then advances, displays or repositions the
 * resulting root. Results are judged from what the player asks of two recording handlers, one for
 * drawing and one for sound, and from log lines and fscommands gathered in globals. The Player
 * fixture installs the handlers and callbacks before it creates the player and clears them after
 * releasing it, since they are set through free functions and not per player. Counters of live
 * bitmaps and of sound create and delete calls show whether a movie gives back what it took.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "gameswf/gameswf.h"
#include "support/bounded_child.h"
#include "support/swf_writer.h"

using namespace gameswf;
using swftest::Color;

namespace {

// ---------------------------------------------------------------------------
// Handlers that record what the player asks of them.

struct TestBitmap : bitmap_info {
    // Goes up in the constructor and down in the destructor, so 0 after the last root is gone
    // means that no bitmap leaked.
    static int s_alive;
    int m_kind, m_w, m_h;
    std::vector<uint8_t> m_pixels;  // RGBA
    // Copies the pixels during construction, so the bitmap holds no pointer into im afterwards.
    TestBitmap(int kind, const image::image_base* im) : m_kind(kind), m_w(im->m_width), m_h(im->m_height)
    {
        ++s_alive;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                // Rows are m_pitch bytes apart, which may be more than the pixels need. For a
                // 3-wide RGB image with a pitch of 12, pixel (2,1) starts at 12 + 2 * 3 = 18.
                const uint8_t* p = im->m_data + y * im->m_pitch + x * (kind == image::RGB ? 3 : 4);
                // RGB sources get an alpha of 255, so storage is four bytes a pixel for both kinds
                // and At needs no case split.
                m_pixels.insert(m_pixels.end(), {p[0], p[1], p[2], kind == image::RGB ? uint8_t(255) : p[3]});
            }
    }
    ~TestBitmap() override { --s_alive; }
    int get_width() const override { return m_w; }
    int get_height() const override { return m_h; }
    // The copy has no row padding: in a 3-wide bitmap, (1,1) is pixel 4 and starts at byte 16. The
    // coordinates have to lie inside the bitmap.
    Color At(int x, int y) const
    {
        const uint8_t* p = &m_pixels[(y * m_w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};
int TestBitmap::s_alive = 0;

// One draw call together with the handler state in force at that moment. State is copied because
// later setters overwrite it before a test looks.
struct Draw {
    std::string kind;  // "triangles" or "line"
    matrix m;
    rgba color;  // after the colour transform
    // Borrowed, not owned: it may be followed only while the movie that holds the bitmap is alive.
    // Null stands for a plain colour fill or a line.
    bitmap_info* bitmap = nullptr;
    matrix bitmap_matrix;
    render_handler::bitmap_wrap_mode wrap = render_handler::WRAP_REPEAT;
    float width = 0;
    // x, y pairs in the shape's own coordinates, before m is applied; a triangle takes six values.
    std::vector<int16_t> coords;
};

// Setters only remember the latest matrix, colour transform and style; the two draw calls that
// fill draws take a snapshot of them. The result therefore depends on the player setting state
// before it draws, as it would with a real renderer.
class RecordingRender : public render_handler {
public:
    // Order of display, mask and draw calls. State setters leave no entry, so a test can compare
    // the whole sequence.
    std::vector<std::string> events;
    std::vector<Draw> draws;
    rgba background;
    // x, y, width, height as passed to begin_display.
    int viewport[4] = {0, 0, 0, 0};
    // Ordered x0, x1, y0, y1, so the right edge is at index 1 and the bottom edge at index 3.
    float stage[4] = {0, 0, 0, 0};

    bitmap_info* create_bitmap_info_empty() override { return nullptr; }
    bitmap_info* create_bitmap_info_alpha(int, int, uint8_t*) override { return nullptr; }
    // The player receives a new bitmap and has to release it; s_alive shows whether it did.
    bitmap_info* create_bitmap_info_rgb(image::rgb* im) override { return new TestBitmap(image::RGB, im); }
    bitmap_info* create_bitmap_info_rgba(image::rgba* im) override { return new TestBitmap(image::RGBA, im); }
    video_handler* create_video_handler() override { return nullptr; }
    void begin_display(rgba bg, int x, int y, int w, int h, float x0, float x1, float y0, float y1) override
    {
        events.push_back("begin_display");
        background = bg;
        viewport[0] = x, viewport[1] = y, viewport[2] = w, viewport[3] = h;
        stage[0] = x0, stage[1] = x1, stage[2] = y0, stage[3] = y1;
    }
    void end_display() override { events.push_back("end_display"); }
    void set_matrix(const matrix& m) override { m_matrix = m; }
    void set_cxform(const cxform& cx) override { m_cxform = cx; }
    // Strips appear in events but not in draws, so Covers and Area do not see geometry sent this
    // way.
    void draw_mesh_strip(const void*, int) override { events.push_back("strip"); }
    // count is in points, two int16_t each. The values are copied so that the record does not
    // depend on the caller's buffer.
    void draw_triangle_list(const void* coords, int count) override
    {
        events.push_back("triangles");
        Draw d;
        d.kind = "triangles";
        d.m = m_matrix;
        d.color = m_fill;
        d.bitmap = m_bitmap;
        d.bitmap_matrix = m_bitmap_matrix;
        d.wrap = m_wrap;
        const int16_t* c = static_cast<const int16_t*>(coords);
        d.coords.assign(c, c + count * 2);
        draws.push_back(d);
    }
    // Takes the line colour and width instead of the fill state, and leaves the bitmap fields at
    // their defaults.
    void draw_line_strip(const void* coords, int count) override
    {
        events.push_back("line");
        Draw d;
        d.kind = "line";
        d.m = m_matrix;
        d.color = m_line;
        d.width = m_width;
        const int16_t* c = static_cast<const int16_t*>(coords);
        d.coords.assign(c, c + count * 2);
        draws.push_back(d);
    }
    // Forgets the bitmap, so that the next triangles are not recorded with a fill that is no
    // longer active.
    void fill_style_disable(int) override { m_bitmap = nullptr; }
    // The colour transform is applied here and not at draw time, so set_cxform has to come first
    // to have an effect. The fill side is ignored: the latest call wins.
    void fill_style_color(int, const rgba& c) override
    {
        m_fill = m_cxform.transform(c);
        m_bitmap = nullptr;
    }
    // m_fill keeps its old value, so the colour of a bitmap-filled Draw is just the last plain
    // fill and says nothing about the bitmap.
    void fill_style_bitmap(int, bitmap_info* bi, const matrix& m, bitmap_wrap_mode wm, bitmap_blend_mode) override
    {
        m_bitmap = bi;
        m_bitmap_matrix = m;
        m_wrap = wm;
    }
    void line_style_disable() override {}
    void line_style_color(rgba c) override { m_line = m_cxform.transform(c); }
    void line_style_width(float w) override { m_width = w; }
    void draw_bitmap(const matrix&, bitmap_info*, const rect&, const rect&, rgba) override {}
    void set_antialiased(bool) override {}
    bool test_stencil_buffer(const rect&, uint8_t) override { return false; }
    void begin_submit_mask() override { events.push_back("begin_mask"); }
    void end_submit_mask() override { events.push_back("end_mask"); }
    void disable_mask() override { events.push_back("disable_mask"); }
    // Reports everything as visible, so a player that culls by this answer still sends its draws.
    bool is_visible(const rect&) override { return true; }
    void open() override {}

    // Whether the triangles drawn cover a stage point (twips).
    bool Covers(float x, float y) const
    {
        for (const Draw& d : draws) {
            if (d.kind != "triangles") continue;
            // Steps one triangle at a time; the i + 5 bound leaves out a tail too short to form
            // one.
            for (size_t i = 0; i + 5 < d.coords.size(); i += 6) {
                point p[3];
                // Vertices go through the recorded matrix, so the point is compared in stage
                // twips, with the placement taken into account.
                for (int k = 0; k < 3; ++k) d.m.transform(&p[k], point(d.coords[i + 2 * k], d.coords[i + 2 * k + 1]));
                // Cross product whose sign tells on which side of the edge a-b the point lies;
                // zero means on the line through it.
                auto side = [&](const point& a, const point& b) {
                    return (b.m_x - a.m_x) * (y - a.m_y) - (b.m_y - a.m_y) * (x - a.m_x);
                };
                const float s0 = side(p[0], p[1]), s1 = side(p[1], p[2]), s2 = side(p[2], p[0]);
                // Accepting all signs positive or all negative makes the test independent of
                // winding, and zero counts as inside. For (0,0), (10,0), (0,10) and point (2,3)
                // the values are 30, 50 and 20, so the point is covered.
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
            }
        }
        return false;
    }
    // Sums triangle areas in shape coordinates without applying the matrix, so neither placement
    // nor scale changes the result. Overlapping triangles count twice, which lets an exact
    // comparison expose overlaps.
    double Area() const
    {
        double area = 0;
        for (const Draw& d : draws) {
            if (d.kind != "triangles") continue;
            for (size_t i = 0; i + 5 < d.coords.size(); i += 6) {
                const double ax = d.coords[i], ay = d.coords[i + 1], bx = d.coords[i + 2], by = d.coords[i + 3];
                const double cx = d.coords[i + 4], cy = d.coords[i + 5];
                // Half the absolute cross product: (0,0), (10,0), (0,10) gives |10 * 10 - 0| / 2 =
                // 50, whatever the winding.
                area += std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
            }
        }
        return area;
    }
    // Drops only the records. Matrix, colours, background, viewport and stage keep their last
    // values.
    void Clear()
    {
        events.clear();
        draws.clear();
    }

private:
    matrix m_matrix;
    cxform m_cxform;
    rgba m_fill, m_line;
    bitmap_info* m_bitmap = nullptr;
    matrix m_bitmap_matrix;
    bitmap_wrap_mode m_wrap = WRAP_REPEAT;
    float m_width = 0;
};

struct SoundCall {
    std::string op;
    int handle;
    // Meaning depends on op: for "create" they are sample count, format and rate, for "play" a is
    // the loop count, and for "stop" and "delete" they stay 0.
    int a = 0, b = 0, c = 0;
    bool stereo = false;
    std::vector<uint8_t> data;
};

// Logs create, play, stop and delete in one list, so tests can check the order across operations
// by index.
class RecordingSound : public sound_handler {
public:
    std::vector<SoundCall> calls;
    // Handles are given out from 0 upwards and not reused, so a handle tells the position of the
    // sound among those created.
    int next = 0;
    int create_sound(void* data, int bytes, int samples, format_type format, int rate, bool stereo) override
    {
        SoundCall c{"create", next, samples, format, rate, stereo, {}};
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Null data is recorded as an empty vector, whatever the byte count says.
        if (p) c.data.assign(p, p + bytes);
        calls.push_back(c);
        return next++;
    }
    int load_sound(const char*) override { return -1; }
    void append_sound(int, void*, int) override {}
    void play_sound(character*, int handle, int loops) override { calls.push_back({"play", handle, loops, 0, 0, false, {}}); }
    void set_volume(int, int) override {}
    void set_max_volume(int) override {}
    void stop_sound(int handle) override { calls.push_back({"stop", handle, 0, 0, 0, false, {}}); }
    void stop_all_sounds() override {}
    void delete_sound(int handle) override { calls.push_back({"delete", handle, 0, 0, 0, false, {}}); }
    int Count(const std::string& op) const
    {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of calls with this op.
        for (const auto& c : calls) n += c.op == op;
        return n;
    }
};

// The first member is the error flag of the log callback, the second its text. These are globals
// because the callbacks carry no context pointer through which to reach the fixture.
std::vector<std::pair<bool, std::string>> g_log;
std::vector<std::pair<std::string, std::string>> g_commands;
// Sender of the latest fscommand, kept only for comparison. SetUp does not reset it, so it has a
// meaning only once the running test has received a command.
character* g_command_movie = nullptr;

tu_file* OpenFile(const char* path) { return new tu_file(path, "rb"); }

class Player : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test, so entries of the one before must go first.
        g_log.clear();
        g_commands.clear();
        register_file_opener_callback(OpenFile);
        register_log_callback([](bool error, const char* text) { g_log.emplace_back(error, text); });
        register_fscommand_callback([](character* movie, const char* command, const char* arg) {
            g_command_movie = movie;
            g_commands.emplace_back(command, arg);
        });
        set_render_handler(&m_render);
        set_sound_handler(&m_sound);
        m_player = new player();
    }
    void TearDown() override
    {
        // The player is released while the handlers are still installed, so that what it lets go
        // of can still reach them. The handlers are unset next because they are fixture members
        // and die soon after this call.
        m_player = nullptr;
        set_render_handler(nullptr);
        set_sound_handler(nullptr);
        register_file_opener_callback(nullptr);
        register_log_callback(nullptr);
        register_fscommand_callback(nullptr);
    }
    // Writes the movie under the given name and loads it from there. A failed write is reported
    // but does not stop the test, so callers still have to check the result for null.
    smart_ptr<root> Load(const std::string& name, const swftest::Movie& movie, bool compressed = false)
    {
        EXPECT_TRUE(swftest::WriteFile(name, movie.build(compressed)));
        return m_player->load_file(name.c_str());
    }
    // Looks at all entries since g_log was last cleared; a test that checks several files clears
    // it in between.
    bool LoggedError() const
    {
        for (const auto& l : g_log)
            if (l.first) return true;
        return false;
    }

    RecordingRender m_render;
    RecordingSound m_sound;
    smart_ptr<player> m_player;
};

const Color RED{255, 0, 0, 255};
const Color GREEN{0, 255, 0, 255};
const Color BLUE{0, 0, 255, 255};

// ---------------------------------------------------------------------------

class RedRectangle : public Player, public ::testing::WithParamInterface<bool> {};

// The parameter chooses between a plain and a compressed file; both must lead to the same calls.
TEST_P(RedRectangle, IsTessellatedIntoTrianglesInsideItsBounds)
{
    swftest::Movie movie(100, 50, 24, 1);
    movie.background({10, 20, 30, 255});
    // The four numbers are left, top, right and bottom: 200..1000 by 200..600. The -1 asks for no
    // bitmap fill, and 40 is the outline width.
    movie.rect_shape(1, 200, 200, 1000, 600, RED, -1, false, 40, BLUE);
    movie.place(1, 1, 100, 0);
    movie.show_frame();
    movie.end();
    smart_ptr<root> r = Load("red.swf", movie, GetParam());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_frame_count(), 1);
    EXPECT_FLOAT_EQ(r->get_frame_rate(), 24);
    EXPECT_EQ(r->get_movie_width(), 100);
    EXPECT_EQ(r->get_movie_height(), 50);

    r->set_display_viewport(10, 20, 200, 100);
    r->set_background_alpha(0);
    r->display();
    ASSERT_FALSE(m_render.events.empty());
    EXPECT_EQ(m_render.events.front(), "begin_display");
    EXPECT_EQ(m_render.events.back(), "end_display");
    EXPECT_EQ(m_render.viewport[0], 10);
    EXPECT_EQ(m_render.viewport[2], 200);
    // Stage edges come in twips, 20 to a pixel: 100 pixels wide gives 2000, 50 high gives 1000.
    EXPECT_EQ(m_render.stage[1], 2000);
    EXPECT_EQ(m_render.stage[3], 1000);
    // The colour is the movie's own, with only its alpha of 255 replaced by set_background_alpha.
    EXPECT_EQ(m_render.background, rgba(10, 20, 30, 0));

    // One draw for the fill and one for the outline, in that order, so the outline lies on top.
    ASSERT_EQ(m_render.draws.size(), 2u);
    const Draw& fill = m_render.draws[0];
    EXPECT_EQ(fill.kind, "triangles");
    EXPECT_EQ(fill.coords.size() % 6, 0u);
    EXPECT_EQ(fill.color, rgba(255, 0, 0, 255));
    // Exact equality with 320000 rules out overlaps and gaps as long as the triangles stay inside
    // the rectangle. The placement does not enter into this number.
    EXPECT_DOUBLE_EQ(m_render.Area(), 800.0 * 400.0);
    // Placed 100 twips to the right: covers 300..1100 x 200..600 of the stage.
    EXPECT_TRUE(m_render.Covers(700, 400));
    EXPECT_TRUE(m_render.Covers(1090, 590));
    // x = 250 lies inside the rectangle as defined (from 200) but outside it once moved (from
    // 300), so this fails if the placement is ignored.
    EXPECT_FALSE(m_render.Covers(250, 400));
    EXPECT_FALSE(m_render.Covers(700, 650));
    // The outline is one closed strip of five points.
    const Draw& line = m_render.draws[1];
    EXPECT_EQ(line.kind, "line");
    EXPECT_EQ(line.color, rgba(0, 0, 255, 255));
    EXPECT_FLOAT_EQ(line.width, 40);
    // Ten values are five x, y points; the fifth must repeat the first for the outline to close.
    ASSERT_EQ(line.coords.size(), 10u);
    EXPECT_EQ(line.coords[0], line.coords[8]);
    EXPECT_EQ(line.coords[1], line.coords[9]);

    // Without a render handler nothing is drawn and nothing breaks.
    m_render.Clear();
    set_render_handler(nullptr);
    r->display();
    EXPECT_TRUE(m_render.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, RedRectangle, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "CWS" : "FWS"; });

TEST_F(Player, CurvedEdgesAreFlattened)
{
    swftest::Movie movie(100, 100, 12, 1);
    movie.circle_shape(1, 1000, 1000, 800, GREEN);
    movie.place(1, 1, 0, 0);
    movie.show_frame();
    smart_ptr<root> r = Load("circle.swf", movie);
    ASSERT_NE(r, nullptr);
    r->display();
    EXPECT_TRUE(m_render.Covers(1000, 1000));
    EXPECT_TRUE(m_render.Covers(1000, 1700));
    // This point is inside the bounding square, which starts at 200, but about 990 twips from the
    // centre with a radius of 800. Filling the box would cover it.
    EXPECT_FALSE(m_render.Covers(300, 300));
    // Four quadratic quarter arcs bulge beyond the inscribed diamond (2 r^2)
    // and stay inside the square (4 r^2).
    const double area = m_render.Area();
    EXPECT_GT(area, 2.0 * 800 * 800);
    EXPECT_LT(area, 4.0 * 800 * 800);
    // Four triangles around the centre would give 24 values and only the diamond, so more than 24
    // shows that the arcs were split.
    EXPECT_GT(m_render.draws[0].coords.size(), 4u * 6u);
}

// ---------------------------------------------------------------------------
// Bitmap fills through every bitmap tag.

struct BitmapCase {
    // Used three ways: it selects the branch in AddBitmap, names the file and names the test
    // instance.
    const char* name;
    int kind;
    Color expect;
    // Largest difference allowed for red, green and blue; alpha is compared exactly.
    int tolerance;
};

class BitmapFill : public Player, public ::testing::WithParamInterface<BitmapCase> {};

// Adds a 3 by 2 bitmap as character 5 through the tag the name selects. An unknown name adds
// nothing, and the test then stops at its count of live bitmaps.
void AddBitmap(swftest::Movie& movie, const std::string& name)
{
    const Color c{200, 100, 50, 255};
    if (name == "lossless") movie.lossless(5, 3, 2, std::vector<Color>(6, c), false);
    // The colours are stored already multiplied by alpha, and the test expects them divided out:
    // 100 * 255 / 128 is about 199, 50 gives 99 and 25 gives 49. The tolerance of 1 leaves room
    // for rounding.
    if (name == "lossless_alpha") movie.lossless(5, 3, 2, std::vector<Color>(6, Color{100, 50, 25, 128}), true);
    // All six pixels use entry 1. Entry 0 is red, so an index read wrongly changes the colour.
    if (name == "palette") movie.lossless_palette(5, 3, 2, {RED, c}, {1, 1, 1, 1, 1, 1});
    if (name == "jpeg") movie.jpeg2(5, swftest::EncodeJpeg(3, 2, c));
    if (name == "jpeg_bogus_markers") movie.jpeg2(5, swftest::EncodeJpeg(3, 2, c, true));
    // A PNG inside the tag otherwise used for JPEG data: the player has to tell them apart by
    // content and keep the alpha of 77.
    if (name == "png") movie.jpeg2(5, swftest::EncodePng(3, 2, std::vector<Color>(6, Color{200, 100, 50, 77})));
    // The JPEG has no alpha of its own; the tag carries a separate plane with one byte for each of
    // the six pixels.
    if (name == "jpeg_alpha") movie.jpeg3(5, swftest::EncodeJpeg(3, 2, c), std::vector<uint8_t>(6, 77));
    if (name == "jpeg_tables") {
        std::vector<uint8_t> tables, image;
        swftest::EncodeJpegSplit(3, 2, c, tables, image);
        // The tables come in a tag of their own, ahead of the image that cannot be decoded without
        // them.
        movie.jpeg_tables(tables);
        movie.bits(5, image);
    }
}

TEST_P(BitmapFill, DecodesTheBitmapAndFillsWithIt)
{
    const BitmapCase& c = GetParam();
    {
        // The root lives in this inner scope, so it is destroyed before the last check counts the
        // bitmaps.
        swftest::Movie movie(100, 100, 12, 1);
        AddBitmap(movie, c.name);
        movie.rect_shape(1, 0, 0, 60, 40, RED, 5, true);
        movie.place(1, 1, 0, 0);
        movie.show_frame();
        smart_ptr<root> r = Load(std::string(c.name) + ".swf", movie);
        ASSERT_NE(r, nullptr);
        // Checked before display: the bitmap is made while loading, not at its first use.
        ASSERT_EQ(TestBitmap::s_alive, 1) << "bitmap not made";
        r->display();
        ASSERT_EQ(m_render.draws.size(), 1u);
        const Draw& d = m_render.draws[0];
        ASSERT_NE(d.bitmap, nullptr);
        // The cast holds because RecordingRender creates no other bitmap type.
        const TestBitmap* bi = static_cast<const TestBitmap*>(d.bitmap);
        EXPECT_EQ(bi->m_kind, c.kind);
        EXPECT_EQ(bi->get_width(), 3);
        EXPECT_EQ(bi->get_height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const Color p = bi->At(x, y);
                EXPECT_NEAR(p.r, c.expect.r, c.tolerance);
                EXPECT_NEAR(p.g, c.expect.g, c.tolerance);
                EXPECT_NEAR(p.b, c.expect.b, c.tolerance);
                EXPECT_EQ(p.a, c.expect.a);
            }
        // Follows from the last argument of rect_shape, which asks for a clamped fill.
        EXPECT_EQ(d.wrap, render_handler::WRAP_CLAMP);
        // The fill matrix puts a bitmap pixel on 20 twips; handed over inverted.
        const point uv = d.bitmap_matrix.transform(point(40, 20));
        EXPECT_FLOAT_EQ(uv.m_x, 2);
        EXPECT_FLOAT_EQ(uv.m_y, 1);
    }
    // The bitmap goes with the last movie holding it.
    EXPECT_EQ(TestBitmap::s_alive, 0);
}

// The kind is RGBA exactly where the data carries alpha. JPEG colours may differ by 3 because the
// coding is lossy, while the palette, PNG and opaque lossless cases must match exactly.
INSTANTIATE_TEST_SUITE_P(Tags, BitmapFill, ::testing::Values(
    BitmapCase{"lossless", image::RGB, {200, 100, 50, 255}, 0},
    BitmapCase{"lossless_alpha", image::RGBA, {199, 99, 49, 128}, 1},
    BitmapCase{"palette", image::RGB, {200, 100, 50, 255}, 0},
    BitmapCase{"jpeg", image::RGB, {200, 100, 50, 255}, 3},
    BitmapCase{"jpeg_bogus_markers", image::RGB, {200, 100, 50, 255}, 3},
    BitmapCase{"jpeg_tables", image::RGB, {200, 100, 50, 255}, 3},
    BitmapCase{"jpeg_alpha", image::RGBA, {200, 100, 50, 77}, 3},
    BitmapCase{"png", image::RGBA, {200, 100, 50, 77}, 0}),
    [](const ::testing::TestParamInfo<BitmapCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------

TEST_F(Player, TwoFramesAdvanceAtTheRateAndHoldOnTheLast)
{
    swftest::Movie movie(100, 100, 10, 2);
    movie.rect_shape(1, 0, 0, 200, 200, RED);
    movie.rect_shape(2, 0, 0, 200, 200, GREEN);
    movie.place(1, 1, 0, 0);
    movie.show_frame();
    movie.remove(1);
    // 256 stands for a factor of 1 and the offsets are added afterwards. Green (0, 255, 0) becomes
    // (0, 255, 100): red is halved but was 0, and blue gains 100.
    const int mult[4] = {128, 256, 256, 256}, add[4] = {0, 0, 100, 0};
    movie.place(2, 2, 1000, 0, 0, mult, add);
    movie.show_frame();
    smart_ptr<root> r = Load("two.swf", movie);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->get_frame_count(), 2);

    // At 10 frames a second a frame lasts 0.1 s. 0.09 s is not enough, and the further 0.02 s
    // brings the sum to 0.11, so the remainder must be carried between calls.
    r->advance(0.09f);
    EXPECT_EQ(r->get_current_frame(), 0);
    r->advance(0.02f);
    EXPECT_EQ(r->get_current_frame(), 1);
    // The main timeline does not loop. Long, negative, NaN and infinite steps must leave it on the
    // last frame too.
    for (float dt : {0.1f, 5.0f, -1.0f, NAN, INFINITY}) {
        r->advance(dt);
        EXPECT_EQ(r->get_current_frame(), 1) << dt;
    }
    r->display();
    ASSERT_EQ(m_render.draws.size(), 1u);
    EXPECT_EQ(m_render.draws[0].color, rgba(0, 255, 100, 255));
    EXPECT_TRUE(m_render.Covers(1100, 100));
    EXPECT_FALSE(m_render.Covers(100, 100));

    // Going back has to restore the display list of frame 0: the red square that frame 1 removed
    // returns, and the green one disappears.
    r->goto_frame(0);
    EXPECT_EQ(r->get_current_frame(), 0);
    m_render.Clear();
    r->display();
    ASSERT_EQ(m_render.draws.size(), 1u);
    EXPECT_EQ(m_render.draws[0].color, rgba(255, 0, 0, 255));
    // Indices run from 0 to 1 here; others are ignored instead of clamped, since 2 and 1000 do not
    // lead to frame 1.
    for (int bad : {-1, 2, 1000}) {
        r->goto_frame(bad);
        EXPECT_EQ(r->get_current_frame(), 0);
    }
}

TEST_F(Player, AMovieWithoutRateMovesAFrameAnUpdate)
{
    // With a rate of 0 there is no frame duration to divide by, so each advance moves one frame
    // whatever time it is given.
    swftest::Movie movie(10, 10, 0, 3);
    movie.show_frame();
    movie.show_frame();
    movie.show_frame();
    smart_ptr<root> r = Load("norate.swf", movie);
    ASSERT_NE(r, nullptr);
    r->advance(0);
    EXPECT_EQ(r->get_current_frame(), 1);
    // Two calls of 100 s: the first moves to frame 2, the last one, and the second must stay
    // there.
    r->advance(100);
    r->advance(100);
    EXPECT_EQ(r->get_current_frame(), 2);
}

TEST_F(Player, SoundsAreHandedToTheHandlerAndGivenBackOnce)
{
    // Eight bytes are two stereo samples of 16 bits: 2 samples * 2 channels * 2 bytes.
    const std::vector<uint8_t> pcm = {1, 2, 3, 4, 5, 6, 7, 8};
    swftest::Movie movie(10, 10, 10, 2);
    // Format code 3 and rate code 2 must arrive as uncompressed at 22050 Hz; the next sound's
    // codes 2 and 3 as MP3 at 44100 Hz.
    movie.define_sound(7, 3, 2, true, true, 2, pcm);
    movie.define_sound(8, 2, 3, true, false, 1152, {0xFF, 0xFB, 0x90, 0x00});
    movie.show_frame();
    // Both requests belong to the second frame: the first plays sound 7 with 3 loops, the second
    // asks for sound 8 to stop.
    movie.start_sound(7, false, 3);
    movie.start_sound(8, true, 0);
    movie.show_frame();
    {
        smart_ptr<root> r = Load("sound.swf", movie);
        ASSERT_NE(r, nullptr);
        // Both sounds are created on loading, which fixes the indices used below: calls 0 and 1
        // are the creates, 2 is the play and 3 the stop.
        ASSERT_EQ(m_sound.Count("create"), 2);
        const SoundCall& c = m_sound.calls[0];
        EXPECT_EQ(c.a, 2);  // samples
        EXPECT_EQ(c.b, sound_handler::FORMAT_UNCOMPRESSED);
        EXPECT_EQ(c.c, 22050);
        EXPECT_TRUE(c.stereo);
        EXPECT_EQ(c.data, pcm);
        EXPECT_EQ(m_sound.calls[1].b, sound_handler::FORMAT_MP3);
        EXPECT_EQ(m_sound.calls[1].c, 44100);
        EXPECT_EQ(m_sound.Count("play"), 0);
        r->advance(0.1f);
        ASSERT_EQ(m_sound.Count("play"), 1);
        EXPECT_EQ(m_sound.calls[2].handle, 0);
        EXPECT_EQ(m_sound.calls[2].a, 3);
        EXPECT_EQ(m_sound.calls[3].op, "stop");
        EXPECT_EQ(m_sound.calls[3].handle, 1);
        // Going back to an earlier frame does not start sounds of the frames passed over.
        r->goto_frame(0);
        EXPECT_EQ(m_sound.Count("play"), 1);
    }
    EXPECT_EQ(m_sound.Count("delete"), 2);

    // A movie outliving its sound handler leaves the new handler alone.
    RecordingSound other;
    {
        smart_ptr<root> r = Load("sound.swf", movie);
        ASSERT_NE(r, nullptr);
        set_sound_handler(&other);
        r->advance(0.1f);
        set_sound_handler(nullptr);
        set_sound_handler(&m_sound);  // the same object, but set again: a new generation
    }
    // The second movie created two more sounds, but the handler was changed during its life. Its
    // handles belong to the earlier registration, so no delete is sent even though the same object
    // is installed again.
    EXPECT_EQ(m_sound.Count("delete"), 2);
    EXPECT_EQ(other.Count("delete"), 0);
}

TEST_F(Player, FsCommandsReachTheCallbackWhenTheirFrameIsEntered)
{
    swftest::Movie movie(10, 10, 10, 3);
    movie.show_frame();
    // Both commands sit in the second frame, so none may arrive on loading. The two writer calls
    // encode the command differently, and both have to reach the callback.
    movie.fscommand("quit", "now");
    movie.fscommand2("volume", "50");
    movie.show_frame();
    movie.stop_action();
    // Empty command and argument still count as a command, and it runs although the stop action
    // precedes it in the same frame.
    movie.fscommand("", "");
    movie.show_frame();
    swftest::Movie more(10, 10, 10, 1);
    smart_ptr<root> r = Load("fs.swf", movie);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(g_commands.empty());
    r->advance(0.1f);
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0], std::make_pair(std::string("quit"), std::string("now")));
    EXPECT_EQ(g_commands[1], std::make_pair(std::string("volume"), std::string("50")));
    EXPECT_EQ(g_command_movie, r->get_root_movie());
    r->advance(0.1f);
    EXPECT_EQ(g_commands.size(), 3u);
    // The third frame stopped the movie: time passes, the frame stays.
    EXPECT_EQ(r->get_play_state(), root::STOP);
    // goto_frame moves a stopped movie without starting it, so the second that follows changes
    // nothing until the state is set to PLAY.
    r->goto_frame(0);
    r->advance(1);
    EXPECT_EQ(r->get_current_frame(), 0);
    r->set_play_state(root::PLAY);
    r->advance(0.1f);
    EXPECT_EQ(r->get_current_frame(), 1);
    // Entering the second frame again runs its two commands again: 3 + 2.
    EXPECT_EQ(g_commands.size(), 5u);
}

TEST_F(Player, MaskedDepthsDrawBetweenTheMaskCalls)
{
    swftest::Movie movie(100, 100, 10, 1);
    movie.rect_shape(1, 0, 0, 100, 100, RED);
    movie.rect_shape(2, 0, 0, 200, 200, GREEN);
    movie.rect_shape(3, 0, 0, 300, 300, BLUE);
    movie.place(1, 1, 0, 0, 3);  // clips depths 2 and 3
    movie.place(2, 2, 0, 0);
    movie.place(3, 2, 0, 0);
    movie.place(4, 3, 0, 0);
    movie.show_frame();
    smart_ptr<root> r = Load("mask.swf", movie);
    ASSERT_NE(r, nullptr);
    r->display();
    // The mask shape itself is drawn between begin and end; depths 2 and 3 follow under it. The
    // mask must be switched off before depth 4, which lies beyond its range.
    const std::vector<std::string> expect = {"begin_display", "begin_mask", "triangles", "end_mask", "triangles",
                                             "triangles", "disable_mask", "triangles", "end_display"};
    EXPECT_EQ(m_render.events, expect);
}

TEST_F(Player, MouseStateIsKept)
{
    swftest::Movie movie(10, 10, 10, 1);
    smart_ptr<root> r = Load("mouse.swf", movie);
    ASSERT_NE(r, nullptr);
    r->notify_mouse_state(5, 7, 1);
    int x = 0, y = 0, b = 0;
    r->get_mouse_state(&x, &y, &b);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(b, 1);
}

TEST_F(Player, FilesThatAreNotMoviesGiveNoRootAndALogLine)
{
    swftest::Movie good(10, 10, 10, 1);
    good.rect_shape(1, 0, 0, 100, 100, RED);
    good.place(1, 1, 0, 0);
    good.show_frame();
    const std::vector<uint8_t> bytes = good.build(false);
    std::vector<uint8_t> compressed = good.build(true);
    // Taking six bytes off the end removes the four-byte zlib checksum and reaches into the
    // compressed data.
    compressed.resize(compressed.size() - 6);
    std::vector<uint8_t> huge = bytes;
    // Bytes 4 to 7 hold the file length, lowest byte first, so changing the top one claims more
    // than two billion bytes.
    huge[7] = 0x7F;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", std::vector<uint8_t>(40, 'a')},
        {"header_only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)},
        {"cut_zlib", compressed},
        {"huge_length", huge},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the log line found below comes from this file and not
        // from the one before.
        g_log.clear();
        const std::string name = std::string(c.name) + ".swf";
        ASSERT_TRUE(swftest::WriteFile(name, c.bytes));
        smart_ptr<root> r = m_player->load_file(name.c_str());
        EXPECT_EQ(r, nullptr) << c.name;
        EXPECT_TRUE(LoggedError()) << c.name;
    }
    // A file cut inside its tags keeps what came before the cut.
    for (size_t cut = 9; cut < bytes.size(); cut += 3) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        ASSERT_TRUE(swftest::WriteFile("cut.swf", part));
        smart_ptr<root> r = m_player->load_file("cut.swf");
        // Either outcome is accepted, since an early cut may leave too little for a root. If there
        // is one, it must survive playing and drawing.
        if (r) {
            r->advance(1);
            r->display();
        }
    }
    g_log.clear();
    EXPECT_EQ(smart_ptr<root>(m_player->load_file("missing.swf")), nullptr);
    EXPECT_TRUE(LoggedError());
    // The file exists and is well formed; only the missing opener, and then an opener returning
    // null, may keep it from loading.
    register_file_opener_callback(nullptr);
    ASSERT_TRUE(swftest::WriteFile("good.swf", bytes));
    EXPECT_EQ(smart_ptr<root>(m_player->load_file("good.swf")), nullptr);
    register_file_opener_callback([](const char*) -> tu_file* { return nullptr; });
    EXPECT_EQ(smart_ptr<root>(m_player->load_file("good.swf")), nullptr);
}

TEST_F(Player, BrokenTagsAreLeftOutWithoutHarm)
{
    swftest::Movie movie(10, 10, 10, 1);
    movie.tag(32, {1, 0, 0xFF, 0xFF});                       // shape cut short
    // Width and height are both 0x7FFF, or 32767, which asks for over a billion pixels from a tag
    // of nine bytes.
    movie.tag(20, {2, 0, 5, 0xFF, 0x7F, 0xFF, 0x7F, 1, 2});  // huge lossless bitmap
    movie.tag(36, {3, 0, 9, 4, 0, 4, 0, 1, 2, 3});           // unknown format
    movie.tag(21, {4, 0, 1, 2, 3, 4, 5});                    // not a JPEG
    movie.tag(35, {5, 0, 0xFF, 0xFF, 0, 0});                 // alpha offset beyond the tag
    movie.tag(26, {0x02});                                   // place cut short
    // The action announces 0x00FF = 255 bytes, but only one follows.
    movie.tag(12, {0x96, 0xFF, 0x00, 0x00});                 // push longer than the action
    movie.tag(12, {0x9A, 0x01, 0x00, 0x00});                 // getURL2 on an empty stack
    movie.place(1, 99, 0, 0);                                // a character that does not exist
    movie.show_frame();
    smart_ptr<root> r = Load("broken.swf", movie);
    // Bad tags do not refuse the movie: a root comes back, the faults are logged, and display has
    // nothing to draw.
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(LoggedError());
    r->display();
    EXPECT_TRUE(m_render.draws.empty());
    EXPECT_EQ(TestBitmap::s_alive, 0);
}

}  // namespace

namespace {

// Damaged copies of well-formed movies: whatever the player makes of them,
// loading, playing and drawing must stay inside their bytes.
TEST_F(Player, DamagedMoviesNeverReachOutsideTheirBytes)
{
    // Uses bitmaps, plain and curved shapes, sounds, a mask, a clip and actions, so that random
    // damage can strike many different readers.
    swftest::Movie movie(50, 50, 10, 3);
    movie.background(RED);
    movie.lossless(5, 3, 2, std::vector<Color>(6, GREEN), false);
    movie.lossless(6, 2, 2, std::vector<Color>(4, Color{10, 10, 10, 128}), true);
    movie.jpeg2(7, swftest::EncodeJpeg(4, 4, BLUE));
    movie.rect_shape(1, 0, 0, 300, 300, RED, -1, false, 20, BLUE);
    movie.rect_shape(2, 0, 0, 300, 300, RED, 5, false);
    movie.circle_shape(3, 200, 200, 150, GREEN);
    movie.define_sound(9, 3, 1, true, false, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    swftest::Movie clip(0, 0, 0, 0);
    clip.place(1, 3, 0, 0);
    clip.show_frame();
    // The clip places itself (character 12) with a clip depth, so nesting and masking are
    // exercised even in copies where the damage fell elsewhere.
    clip.place(2, 12, 0, 0, 3);
    clip.fscommand("e", "f");
    clip.show_frame();
    movie.sprite(12, 2, clip);
    movie.place(1, 1, 0, 0, 3);
    movie.place(2, 2, 10, 10);
    movie.place(3, 3, 20, 20);
    movie.place(5, 12, 30, 30);
    movie.show_frame();
    movie.start_sound(9, false, 2);
    movie.fscommand2("a", "b");
    movie.move(2, 40, 40);
    movie.remove(3);
    movie.show_frame();
    movie.fscommand("c", "d");
    movie.show_frame();
    const std::vector<uint8_t> good = movie.build(false);
    // A fixed seed makes the rounds repeat identically, so a failure can be reproduced. Unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat after short periods in this kind of generator.
        return seed >> 8;
    };
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + next() % 4;
        // The first eight bytes (signature, version, length) stay intact, so that damage reaches
        // the tags instead of being refused at the header.
        for (int i = 0; i < flips; ++i) bytes[8 + next() % (bytes.size() - 8)] = static_cast<uint8_t>(next());
        // Every fifth round is cut as well, to a length from 8 up to one byte less than the whole.
        if (round % 5 == 0) bytes.resize(8 + next() % (bytes.size() - 8));
        ASSERT_TRUE(swftest::WriteFile("damaged.swf", bytes));
        smart_ptr<root> r = m_player->load_file("damaged.swf");
        if (!r) continue;
        ++loaded;
        for (int step = 0; step < 4; ++step) {
            r->advance(0.1f);
            r->display();
        }
        r->goto_frame(0);
        r->display();
        // Keeps the records of five displays a round from piling up over 300 rounds.
        m_render.Clear();
    }
    // Refused files are skipped above, so this makes sure that enough rounds got as far as
    // playing.
    EXPECT_GT(loaded, 100);
    EXPECT_EQ(TestBitmap::s_alive, 0);
    // Holds over all rounds together: sounds made from damaged movies are given back as well.
    EXPECT_EQ(m_sound.Count("create"), m_sound.Count("delete"));
}

}  // namespace

namespace {

TEST_F(Player, MovieClipsPlayTheirOwnTimelineInsideTheirParent)
{
    swftest::Movie movie(100, 100, 10, 1);
    movie.rect_shape(1, 0, 0, 100, 100, RED);
    movie.rect_shape(2, 0, 0, 100, 100, GREEN);
    swftest::Movie clip(0, 0, 0, 0);
    clip.place(1, 1, 0, 0);
    clip.show_frame();
    clip.remove(1);
    clip.place(1, 2, 0, 0);
    clip.fscommand("clip", "second");
    clip.show_frame();
    movie.sprite(10, 2, clip);
    swftest::Movie self(0, 0, 0, 0);  // a clip that places itself
    self.place(1, 11, 5, 5);
    self.show_frame();
    movie.sprite(11, 1, self);
    // Halves the alpha of everything in the clip: 255 * 128 / 256 is 127.5 and arrives as 127.
    const int half[4] = {256, 256, 256, 128};
    movie.place(1, 10, 500, 0, 0, half);
    movie.place(2, 11, 0, 0);
    movie.stop_action();
    movie.show_frame();
    smart_ptr<root> r = Load("clip.swf", movie);
    ASSERT_NE(r, nullptr);
    r->display();
    // Only the first clip yields a draw. The one placing itself contains no shape at any level,
    // but its nesting has to end.
    ASSERT_EQ(m_render.draws.size(), 1u);
    EXPECT_EQ(m_render.draws[0].color, rgba(255, 0, 0, 127));
    EXPECT_TRUE(m_render.Covers(550, 50));
    EXPECT_FALSE(m_render.Covers(50, 50));

    // The main timeline is stopped on its only frame; the clip goes on.
    for (int tick = 0; tick < 4; ++tick) {
        r->advance(0.1f);
        m_render.Clear();
        r->display();
        ASSERT_EQ(m_render.draws.size(), 1u);
        EXPECT_EQ(m_render.draws[0].color, tick % 2 == 0 ? rgba(0, 255, 0, 127) : rgba(255, 0, 0, 127)) << tick;
    }
    // The clip enters its second frame at ticks 0 and 2, giving two commands in four ticks.
    ASSERT_EQ(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0].second, "second");
    // The sender is the clip instance whose frame held the action, not the main timeline.
    EXPECT_NE(g_command_movie, r->get_root_movie());
}

}  // namespace

namespace {

// A clip that places itself a few times: the nesting limit alone would let
// these few bytes ask for fan-out^16 instances. A two-frame clip goes back to
// its first frame on every tick, throwing away and rebuilding all it holds.
// The movie plays in a child stopped past 60 s or 512 MiB: within its budget
// it takes a fraction of a second and some MiB, while 3^16 instances would
// take the machine's memory, so a budget undone fails here within seconds.
struct SelfPlacingCase {
    const char* name;
    // Number of depths at which the clip places itself in its first frame.
    int fanOut;
    // With 1 the clip stays as built; with 2 its loop discards and rebuilds the nested clips.
    int clipFrames;
};

class SelfPlacingClip : public Player, public ::testing::WithParamInterface<SelfPlacingCase> {};

TEST_P(SelfPlacingClip, StaysWithinTheMovieBudgetWithOneWarning)
{
    const SelfPlacingCase& c = GetParam();
    swftest::Movie movie(10, 10, 10, 1);
    swftest::Movie self(0, 0, 0, 0);
    // Character 1 is the clip being defined, and each copy needs a depth of its own.
    for (int depth = 1; depth <= c.fanOut; ++depth) self.place(depth, 1, 0, 0);
    for (int frame = 0; frame < c.clipFrames; ++frame) self.show_frame();
    movie.sprite(1, c.clipFrames, self);
    movie.place(1, 1, 0, 0);
    movie.show_frame();
    const std::vector<uint8_t> bytes = movie.build(false);
    EXPECT_LT(bytes.size(), 80u) << "the fixture is a few bytes";
    ASSERT_TRUE(swftest::WriteFile("self.swf", bytes));

    // The child reports the object count after loading and after each of
    // three ticks, then the warnings it logged, one a line.
    const bounded::Limits limits{60.0, 512};
    // The checks below learn about the run only from the returned string, so whatever they need
    // has to be written into it.
    const bounded::Outcome run = bounded::Run([this] {
        std::ostringstream report;
        smart_ptr<root> r = m_player->load_file("self.swf");
        if (!r) return std::string("no movie\n");
        report << r->get_display_object_count();
        for (int tick = 0; tick < 3; ++tick) {
            r->advance(0.1f);
            r->display();
            report << ' ' << r->get_display_object_count();
        }
        report << '\n';
        for (const auto& line : g_log)
            if (line.first) report << line.second;
        return report.str();
    }, limits);
    ASSERT_TRUE(run.finished) << bounded::Describe(run, limits);
    std::istringstream report(run.report);
    // If the report says that there is no movie, the first read yields 0 and the others stay at
    // -1; neither value passes the checks.
    std::vector<int> counts(4, -1);
    for (int& count : counts) report >> count;
    // Loading must fill the budget exactly. With a fan-out of 3, nine levels want 1 + 3 + ... +
    // 6561 = 9841 objects and the next 19683 more, so the budget runs out well before the nesting
    // limit.
    EXPECT_EQ(counts[0], 16384) << run.report;
    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_LE(counts[tick], 16384) << tick;
        // A rebuild may end below the budget, but the clip must not vanish because the budget was
        // used up earlier.
        EXPECT_GT(counts[tick], 0) << tick;
    }
    std::string errors;
    std::getline(report, errors);  // the end of the counts' line
    std::vector<std::string> lines;
    while (std::getline(report, errors)) lines.push_back(errors);
    // A single line, although a rebuilding clip may meet the limit again on later ticks: the
    // warning must not be repeated.
    ASSERT_EQ(lines.size(), 1u) << run.report;
    EXPECT_NE(lines[0].find("the movie asks for more than 16384 placed characters"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Clips, SelfPlacingClip, ::testing::Values(
    SelfPlacingCase{"three_a_level", 3, 1},
    SelfPlacingCase{"four_a_level", 4, 1},
    SelfPlacingCase{"rebuilt_every_tick", 3, 2}),
    [](const ::testing::TestParamInfo<SelfPlacingCase>& info) { return std::string(info.param.name); });

TEST_F(Player, AClipPlacingItselfOnceNestsToTheLimitWithoutAWarning)
{
    swftest::Movie movie(10, 10, 10, 1);
    swftest::Movie self(0, 0, 0, 0);
    self.place(1, 1, 0, 0);
    self.show_frame();
    movie.sprite(1, 1, self);
    movie.place(1, 1, 0, 0);
    movie.show_frame();
    smart_ptr<root> r = Load("once.swf", movie);
    ASSERT_NE(r, nullptr);
    // The main timeline's clip and one object in each of the 16 nested clips.
    EXPECT_EQ(r->get_display_object_count(), 17);
    // A clip of one frame has nothing to loop through, so a tick must neither add nor drop
    // instances.
    r->advance(0.1f);
    EXPECT_EQ(r->get_display_object_count(), 17);
    // Reaching the nesting limit ends the recursion quietly; the logged warning belongs to the
    // object budget.
    EXPECT_FALSE(LoggedError());
    r = nullptr;
}

}  // namespace
