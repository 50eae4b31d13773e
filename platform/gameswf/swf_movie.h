#pragma once
// The parsed movie (its characters and the control tags of every frame) and
// the playing instance with its display list.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gameswf/gameswf.h"
#include "gameswf/swf_shape.h"

namespace gameswf {

// Changes every time a sound handler is set, so a movie can tell whether the
// handler that made its sounds is still the current one.
unsigned sound_handler_generation();
fscommand_callback get_fscommand_callback();
file_opener_callback get_file_opener_callback();

struct control_tag {
    enum kind { PLACE, REMOVE, ACTION, START_SOUND, BACKGROUND };
    kind m_kind = PLACE;
    int m_depth = 0;
    // PLACE
    bool m_move = false;
    int m_character = -1;  // -1: keep the one at the depth
    bool m_has_matrix = false;
    matrix m_matrix;
    bool m_has_cxform = false;
    cxform m_cxform;
    int m_clip_depth = -1;  // -1: not given; 0: no clipping
    // ACTION
    std::vector<uint8_t> m_actions;
    // START_SOUND
    int m_sound = 0;
    bool m_stop = false;
    int m_loops = 0;
    // BACKGROUND
    rgba m_color;
};

typedef std::vector<std::vector<control_tag>> frame_list;

// A movie clip: a timeline of its own, placed like a shape.
struct sprite_definition : ref_counted {
    frame_list m_frames;
};

class movie_definition : public ref_counted {
public:
    ~movie_definition() override;
    // Parses the body after the eight-byte file header.
    bool read(const uint8_t* data, size_t size, int version);

    int m_version = 0;
    rect m_frame_size;
    float m_frame_rate = 0;
    rgba m_background;
    frame_list m_frames;
    std::map<int, smart_ptr<shape_definition>> m_shapes;
    std::map<int, smart_ptr<sprite_definition>> m_sprites;
    std::map<int, smart_ptr<bitmap_info>> m_bitmaps;
    std::map<int, int> m_sounds;  // character id to sound handle

private:
    void read_tag(int code, swf_stream& in, std::vector<control_tag>& frame);
    void read_sprite(swf_stream& in);
    void read_place(int code, swf_stream& in, std::vector<control_tag>& frame);
    void read_bitmap_jpeg(int code, swf_stream& in);
    void read_bitmap_lossless(int code, swf_stream& in);
    void read_sound(swf_stream& in);
    void add_bitmap(int id, image::rgb* rgb, image::rgba* rgba);

    std::vector<uint8_t> m_jpeg_tables;
    sound_handler* m_sound_owner = nullptr;
    unsigned m_sound_generation = 0;
    std::vector<int> m_logged_codes;
};

class movie_instance;

// What one playing movie may hold and do, shared by its main timeline and
// every clip inside it. Nesting alone does not bound a movie: a clip that
// places itself three times asks for 3^16 instances within the nesting limit,
// so the characters placed on all timelines together are counted, and so is
// the work of one frame (control tags run, clips made and ticked). Past
// either the rest of that work is left out, with one log line a movie.
struct movie_budget : ref_counted {
    // The movies the engine shows place a few dozen characters and do a few
    // dozen steps a frame; these leave hundreds of times that room while a
    // movie past them still costs only some megabytes and milliseconds.
    static const int MAX_OBJECTS = 16384;
    static const int MAX_STEPS_PER_FRAME = 100000;

    int m_objects = 0;  // display objects on every timeline
    int m_steps = 0;    // work done since the frame began
    bool m_warned = false;

    // False (with the movie's one warning) when no further object fits.
    bool admit_object();
    // Counts one step of work; false (with the warning) once the frame's
    // steps are spent.
    bool spend();
    void new_frame() { m_steps = 0; }

private:
    void warn();
};

struct display_object {
    int m_character = 0;
    matrix m_matrix;
    cxform m_cxform;
    int m_clip_depth = 0;
    smart_ptr<movie_instance> m_sprite;  // when the character is a movie clip
};

// A playing timeline: the main movie, or a movie clip inside it.
class movie_instance : public character {
public:
    explicit movie_instance(movie_definition* def);
    movie_instance(movie_definition* def, const sprite_definition* sprite, int nesting, movie_budget* budget);
    ~movie_instance() override;

    void execute_frame(int frame, bool with_actions);
    // Moves the display list to the frame and runs its actions, then any
    // goto those actions asked for (a bounded number of times).
    void goto_frame(int frame);
    void display(render_handler* rh, const matrix& parent, const cxform& parent_cx) const;
    // One frame time for the clips on the display list (and theirs): each
    // moves to its next frame, going back to the first after its last.
    void tick_clips();
    int frame_count() const { return static_cast<int>(m_frames->size()); }

    movie_definition* m_def;
    const frame_list* m_frames;
    std::map<int, display_object> m_display_list;
    int m_current_frame = 0;
    root::play_state m_state = root::PLAY;
    rgba m_background;
    smart_ptr<movie_budget> m_budget;

private:
    void move_to(int frame);
    // Brings the budget's object count in line with this display list.
    void count_objects();
    void place_clip(display_object& o);
    void run_actions(const std::vector<uint8_t>& actions);
    void handle_url(const std::string& url, const std::string& target);
    void start();
    int m_pending_goto = -1;
    int m_nesting = 0;
    int m_counted = 0;  // this display list's share of the budget's objects
    smart_ptr<const sprite_definition> m_sprite_def;  // keeps m_frames alive
};

}  // namespace gameswf
