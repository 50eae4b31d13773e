// SWF movies through the player: header, tags, shapes, bitmaps, sounds and
// actions parsed on load, then a few frames advanced and drawn. The handlers
// read every byte the player hands them, so a short buffer shows up here.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "gameswf/gameswf.h"

using namespace gameswf;

namespace {

// Touch folds its sums in here; being volatile, the store has to happen, so the optimiser cannot
// drop the reads that lead up to it.
volatile uint32_t g_Sink = 0;

// Reads each of the bytes given, so a memory checker stops the run if the block is shorter than
// claimed. A count of 0 reads nothing.
void Touch(const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += p[i];
    g_Sink += sum;
}

// Reads the picture row by row, stepping by the pitch but touching only the pixels. An rgb row 5
// pixels wide is 15 bytes, whatever padding follows. A null image, as for the empty and alpha
// bitmaps, reads nothing.
struct Bitmap : bitmap_info {
    Bitmap(const image::image_base* im, int bytesPerPixel)
    {
        if (!im) return;
        for (int y = 0; y < im->m_height; ++y) Touch(im->m_data + y * im->m_pitch, size_t(im->m_width) * bytesPerPixel);
    }
};

class Render : public render_handler {
public:
    bitmap_info* create_bitmap_info_empty() override { return new Bitmap(nullptr, 0); }
    bitmap_info* create_bitmap_info_alpha(int w, int h, uint8_t* data) override
    {
        // Alpha data is read as one byte a pixel with no padding between rows. The cast comes
        // before the product, so w * h is not worked out in int.
        if (data && w > 0 && h > 0) Touch(data, size_t(w) * h);
        return new Bitmap(nullptr, 0);
    }
    bitmap_info* create_bitmap_info_rgb(image::rgb* im) override { return new Bitmap(im, 3); }
    bitmap_info* create_bitmap_info_rgba(image::rgba* im) override { return new Bitmap(im, 4); }
    video_handler* create_video_handler() override { return nullptr; }
    void begin_display(rgba, int, int, int, int, float, float, float, float) override {}
    void end_display() override {}
    void set_matrix(const matrix&) override {}
    void set_cxform(const cxform&) override {}
    void draw_mesh_strip(const void* coords, int count) override { Coords(coords, count); }
    void draw_triangle_list(const void* coords, int count) override { Coords(coords, count); }
    void draw_line_strip(const void* coords, int count) override { Coords(coords, count); }
    void fill_style_disable(int) override {}
    void fill_style_color(int, const rgba&) override {}
    void fill_style_bitmap(int, bitmap_info* bi, const matrix&, bitmap_wrap_mode, bitmap_blend_mode) override
    {
        if (bi) g_Sink += bi->get_width();
    }
    void line_style_disable() override {}
    void line_style_color(rgba) override {}
    void line_style_width(float) override {}
    void draw_bitmap(const matrix&, bitmap_info*, const rect&, const rect&, rgba) override {}
    void set_antialiased(bool) override {}
    bool test_stencil_buffer(const rect&, uint8_t) override { return false; }
    void begin_submit_mask() override {}
    void end_submit_mask() override {}
    void disable_mask() override {}
    bool is_visible(const rect&) override { return true; }
    void open() override {}

private:
    // A vertex is read as two 16-bit coordinates, so 3 vertices are 12 bytes. A negative count
    // must be dropped before the cast to size_t, which would make it huge.
    static void Coords(const void* coords, int count)
    {
        if (count > 0) Touch(coords, size_t(count) * 2 * sizeof(int16_t));
    }
};

class Sound : public sound_handler {
public:
    int create_sound(void* data, int bytes, int, format_type, int, bool) override
    {
        if (data && bytes > 0) Touch(data, size_t(bytes));
        // Ids start at 1 and are not given out again, as delete_sound does nothing.
        return ++m_Next;
    }
    int load_sound(const char*) override { return -1; }
    void append_sound(int, void* data, int bytes) override
    {
        if (data && bytes > 0) Touch(data, size_t(bytes));
    }
    void play_sound(character*, int, int) override {}
    void set_volume(int, int) override {}
    void set_max_volume(int) override {}
    void stop_sound(int) override {}
    void stop_all_sounds() override {}
    void delete_sound(int) override {}

private:
    int m_Next = 0;
};

// The player is handed plain pointers to these two, so they have to last as long as the process.
Render g_Render;
Sound g_Sound;
std::string g_Path;

tu_file* Open(const char* path) { return new tu_file(path, "rb"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    register_file_opener_callback(Open);
    register_log_callback([](bool, const char*) {});
    // strlen reads up to the terminator and Touch then reads the same characters.
    register_fscommand_callback([](character*, const char* command, const char* arg) {
        Touch(command, std::strlen(command));
        Touch(arg, std::strlen(arg));
    });
    set_render_handler(&g_Render);
    set_sound_handler(&g_Sound);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteTemp("movie.swf", data, size);
    smart_ptr<player> movies = new player();
    smart_ptr<root> movie = movies->load_file(path.c_str());
    if (!movie) return 0;
    movie->get_frame_count();
    movie->get_movie_width();
    movie->set_display_viewport(0, 0, 64, 48);
    // The mouse goes from (0, 0) to (50, 25), inside the 64 by 48 viewport, with the button down
    // on the odd steps.
    for (int step = 0; step < 6; ++step) {
        movie->notify_mouse_state(step * 10, step * 5, step & 1);
        movie->advance(0.1f);
        movie->display();
    }
    movie->goto_frame(0);
    movie->display();
    // The last frame, then one before the first. A movie of 0 frames asks for -1 both times.
    movie->goto_frame(movie->get_frame_count() - 1);
    movie->goto_frame(-1);
    movie->display();
    return 0;
}
