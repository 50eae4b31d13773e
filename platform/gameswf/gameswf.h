#pragma once
// Our SWF movie player: the least player that plays the movies the engine
// shows. It opens files only through the host's file opener, parses shapes,
// bitmaps, sounds, the display list and FSCommand actions, and draws and
// sounds through the render and sound handlers the host registers.
// Movie clips play their own timelines, looping, also while the main one is
// stopped or held. Not played: text, buttons, streaming sound, GIF bitmaps
// and ActionScript beyond frame control and getURL; gradients fill with the
// mean of their colours, and masks do not nest. A movie holds at most
// 16,384 placed characters across its clips and does a bounded amount of
// work a frame, however its clips place one another.
#include <cstdint>

#include "gameswf/gameswf_image.h"
#include "gameswf/gameswf_types.h"
#include "gameswf/tu_file.h"

namespace gameswf {

// Intrusive reference count; the object deletes itself when the last
// reference goes.
class ref_counted {
public:
    ref_counted() = default;
    virtual ~ref_counted() = default;
    ref_counted(const ref_counted&) = delete;
    ref_counted& operator=(const ref_counted&) = delete;

    void add_ref() const { ++m_ref_count; }
    void drop_ref() const
    {
        if (--m_ref_count == 0) delete this;
    }
    int get_ref_count() const { return m_ref_count; }

private:
    mutable int m_ref_count = 0;
};

template <class T>
class smart_ptr {
public:
    smart_ptr() = default;
    smart_ptr(T* p) : m_ptr(p) { if (m_ptr) m_ptr->add_ref(); }
    smart_ptr(const smart_ptr& o) : smart_ptr(o.m_ptr) {}
    ~smart_ptr() { if (m_ptr) m_ptr->drop_ref(); }
    smart_ptr& operator=(const smart_ptr& o) { return *this = o.m_ptr; }
    smart_ptr& operator=(T* p)
    {
        if (p) p->add_ref();
        if (m_ptr) m_ptr->drop_ref();
        m_ptr = p;
        return *this;
    }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    T* get_ptr() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    bool operator==(const T* p) const { return m_ptr == p; }
    bool operator!=(const T* p) const { return m_ptr != p; }

private:
    T* m_ptr = nullptr;
};

// A display object; the fscommand callback and the sound handler get the
// movie as one.
class character : public ref_counted {};

// A bitmap made by the render handler. The player holds it by reference for
// as long as any shape of a movie may fill with it.
class bitmap_info : public ref_counted {
public:
    virtual void layout() {}
    virtual void activate() {}
    virtual int get_width() const { return 0; }
    virtual int get_height() const { return 0; }
    virtual uint8_t* get_data() const { return nullptr; }
    virtual void release() {}
};

class video_handler {
public:
    virtual ~video_handler() = default;
};

// What the host draws with. Coordinates handed to the draw calls are pairs of
// signed 16-bit twips in the shape's own space; the matrix set before maps
// them onto the movie's stage (x0..x1, y0..y1 of begin_display).
class render_handler {
public:
    enum bitmap_wrap_mode { WRAP_REPEAT = 0, WRAP_CLAMP = 1 };
    enum bitmap_blend_mode { BLEND_NORMAL = 0 };
    enum cursor_type { SYSTEM_CURSOR = 0, ACTIVE_CURSOR = 1 };

    virtual ~render_handler() = default;
    virtual bitmap_info* create_bitmap_info_empty() = 0;
    virtual bitmap_info* create_bitmap_info_alpha(int w, int h, uint8_t* data) = 0;
    // The handler copies what it needs; the image stays the player's.
    virtual bitmap_info* create_bitmap_info_rgb(image::rgb* im) = 0;
    virtual bitmap_info* create_bitmap_info_rgba(image::rgba* im) = 0;
    virtual video_handler* create_video_handler() = 0;
    virtual void begin_display(rgba background_color, int viewport_x0, int viewport_y0, int viewport_width,
                               int viewport_height, float x0, float x1, float y0, float y1) = 0;
    virtual void end_display() = 0;
    virtual void set_matrix(const matrix& m) = 0;
    virtual void set_cxform(const cxform& cx) = 0;
    virtual void draw_mesh_strip(const void* coords, int vertex_count) = 0;
    virtual void draw_triangle_list(const void* coords, int vertex_count) = 0;
    virtual void draw_line_strip(const void* coords, int vertex_count) = 0;
    virtual void fill_style_disable(int fill_side) = 0;
    // The colour before the colour transform set by set_cxform.
    virtual void fill_style_color(int fill_side, const rgba& color) = 0;
    // m maps shape twips to bitmap pixels.
    virtual void fill_style_bitmap(int fill_side, bitmap_info* bi, const matrix& m, bitmap_wrap_mode wm,
                                   bitmap_blend_mode bm) = 0;
    virtual void line_style_disable() = 0;
    virtual void line_style_color(rgba color) = 0;
    // In twips.
    virtual void line_style_width(float width) = 0;
    virtual void draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv_coords,
                             rgba color) = 0;
    virtual void set_antialiased(bool enable) = 0;
    virtual bool test_stencil_buffer(const rect& bound, uint8_t pattern) = 0;
    // Between begin_submit_mask and end_submit_mask the meshes drawn make the
    // mask; until disable_mask later draws show only inside it.
    virtual void begin_submit_mask() = 0;
    virtual void end_submit_mask() = 0;
    virtual void disable_mask() = 0;
    virtual void set_cursor(cursor_type) {}
    virtual bool is_visible(const rect& bound) = 0;
    virtual void open() = 0;
};

// What the host sounds with. Handles are the host's; the player calls
// delete_sound once for every handle create_sound gave, when the movie that
// defined the sound goes, and only on the handler that made it.
class sound_handler {
public:
    // The SWF sound formats.
    enum format_type {
        FORMAT_RAW = 0,  // host-endian PCM
        FORMAT_ADPCM = 1,
        FORMAT_MP3 = 2,
        FORMAT_UNCOMPRESSED = 3,  // little-endian PCM
        FORMAT_NELLYMOSER_16 = 4,
        FORMAT_NELLYMOSER_8 = 5,
        FORMAT_NELLYMOSER = 6,
        FORMAT_NATIVE16 = 7
    };
    typedef bool (*aux_streamer_ptr)(character* owner, unsigned char* stream, int len);

    // data_bytes of data (valid during the call), sample_count samples per channel.
    virtual int create_sound(void* data, int data_bytes, int sample_count, format_type format, int sample_rate,
                             bool stereo) = 0;
    virtual int load_sound(const char* url) = 0;
    virtual void append_sound(int sound_handle, void* data, int data_bytes) = 0;
    virtual void play_sound(character* listener, int sound_handle, int loop_count) = 0;
    virtual void set_volume(int sound_handle, int volume) = 0;
    virtual void set_max_volume(int volume) = 0;
    virtual void stop_sound(int sound_handle) = 0;
    virtual void stop_all_sounds() = 0;
    virtual void delete_sound(int sound_handle) = 0;
    virtual void attach_aux_streamer(aux_streamer_ptr, character*) {}
    virtual void detach_aux_streamer(character*) {}
    virtual void cvt(short** adjusted_data, int* adjusted_size, unsigned char* data, int size, int channels,
                     int sample_rate) {}
    virtual ~sound_handler() = default;
    virtual bool is_open() { return false; }
    virtual void pause(int sound_handle, bool paused) {}
    virtual int get_position(int sound_handle) { return 0; }
    virtual void advance(float delta_time) {}
};

typedef tu_file* (*file_opener_callback)(const char* url_or_path);
typedef void (*fscommand_callback)(character* movie, const char* command, const char* arg);
typedef void (*log_callback)(bool error, const char* message);

void register_file_opener_callback(file_opener_callback handler);
void register_fscommand_callback(fscommand_callback handler);
void register_log_callback(log_callback handler);

// The handlers are the host's; the player never deletes them.
void set_render_handler(render_handler* handler);
render_handler* get_render_handler();
void set_sound_handler(sound_handler* handler);
sound_handler* get_sound_handler();

// printf-style lines to the log callback (error true, or false for log_msg).
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));

class movie_definition;
class movie_instance;

// One playing movie: its display list, frame and play state.
class root : public ref_counted {
public:
    enum play_state { PLAY, STOP };

    explicit root(movie_definition* def);
    ~root() override;

    // Where display draws, in back-buffer pixels. Until set, the movie's
    // own size at (0, 0).
    void set_display_viewport(int x0, int y0, int width, int height);
    void set_background_alpha(float alpha);
    float get_background_alpha() const { return m_background_alpha; }
    rgba get_background_color() const;

    // The mouse in the movie's own coordinates (pixels of its stage) and the
    // button bits (1 = pressed).
    void notify_mouse_state(int x, int y, int buttons);
    void get_mouse_state(int* x, int* y, int* buttons) const;

    // Moves on by the time at the movie's frame rate. At the last frame the
    // movie stays; the host decides whether to go back.
    void advance(float delta_seconds);
    void display();

    int get_current_frame() const;
    int get_frame_count() const;
    // Frames count from 0; frames outside the movie are ignored.
    void goto_frame(int frame);
    void set_play_state(play_state state);
    play_state get_play_state() const;

    float get_frame_rate() const;
    int get_movie_version() const;
    int get_movie_width() const;  // pixels
    int get_movie_height() const;
    rect get_frame_size() const;  // twips
    character* get_root_movie();
    // The characters placed on the main timeline and in every clip inside
    // it; a movie never holds more than 16,384 (what asks for more is left
    // out, with a log line).
    int get_display_object_count() const;

private:
    smart_ptr<movie_definition> m_def;
    smart_ptr<movie_instance> m_movie;
    int m_viewport_x0 = 0, m_viewport_y0 = 0, m_viewport_width = 0, m_viewport_height = 0;
    float m_background_alpha = 1.0f;
    int m_mouse_x = 0, m_mouse_y = 0, m_mouse_buttons = 0;
    float m_time_remainder = 0;
};

class player : public ref_counted {
public:
    player();
    ~player() override;
    // Opens the file through the registered file opener and parses it. Null,
    // with a log line, when there is no opener or the file is not a movie.
    // The caller holds the result with a smart_ptr.
    root* load_file(const char* url);
};

}  // namespace gameswf
