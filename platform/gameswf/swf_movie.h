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

class movie_definition : public ref_counted {
public:
    ~movie_definition() override;
    // Parses the body after the eight-byte file header.
    bool read(const uint8_t* data, size_t size, int version);

    int m_version = 0;
    rect m_frame_size;
    float m_frame_rate = 0;
    rgba m_background;
    std::vector<std::vector<control_tag>> m_frames;
    std::map<int, smart_ptr<shape_definition>> m_shapes;
    std::map<int, smart_ptr<bitmap_info>> m_bitmaps;
    std::map<int, int> m_sounds;  // character id to sound handle

private:
    void read_tag(int code, swf_stream& in, std::vector<control_tag>& frame);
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

struct display_object {
    int m_character = 0;
    matrix m_matrix;
    cxform m_cxform;
    int m_clip_depth = 0;
};

class movie_instance : public character {
public:
    explicit movie_instance(movie_definition* def);

    void execute_frame(int frame, bool with_actions);
    // Moves the display list to the frame and runs its actions, then any
    // goto those actions asked for (a bounded number of times).
    void goto_frame(int frame);
    void display(render_handler* rh) const;

    movie_definition* m_def;
    std::map<int, display_object> m_display_list;
    int m_current_frame = 0;
    root::play_state m_state = root::PLAY;
    rgba m_background;

private:
    void move_to(int frame);
    void run_actions(const std::vector<uint8_t>& actions);
    void handle_url(const std::string& url, const std::string& target);
    int m_pending_goto = -1;
};

}  // namespace gameswf
