/*
 * Loads SWF movies and plays them. player::load_file checks and unpacks the file, and
 * movie_definition::read turns its tags into dictionaries of shapes, bitmaps, sounds and clips
 * plus a list of control tags for each frame. A movie_instance runs those lists to keep a display
 * list by depth; placed clips are nested instances that share one movie_budget, which bounds
 * objects and work. The host calls root::advance to move the timelines on and root::display to
 * draw; frame actions only note a goto, which is followed once the frame has run.
 */
#include "gameswf/swf_movie.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "gameswf/swf_codecs.h"

namespace gameswf {

namespace {

// The tag number is the upper ten bits of a tag's header. The sound stream tags are named here
// only so that read_tag can log them.
enum tag_code {
    TAG_END = 0,
    TAG_SHOW_FRAME = 1,
    TAG_DEFINE_SHAPE = 2,
    TAG_PLACE_OBJECT = 4,
    TAG_REMOVE_OBJECT = 5,
    TAG_DEFINE_BITS = 6,
    TAG_JPEG_TABLES = 8,
    TAG_SET_BACKGROUND_COLOR = 9,
    TAG_DO_ACTION = 12,
    TAG_DEFINE_SOUND = 14,
    TAG_START_SOUND = 15,
    TAG_SOUND_STREAM_HEAD = 18,
    TAG_SOUND_STREAM_BLOCK = 19,
    TAG_DEFINE_BITS_LOSSLESS = 20,
    TAG_DEFINE_BITS_JPEG2 = 21,
    TAG_DEFINE_SHAPE2 = 22,
    TAG_PLACE_OBJECT2 = 26,
    TAG_REMOVE_OBJECT2 = 28,
    TAG_DEFINE_SHAPE3 = 32,
    TAG_DEFINE_BITS_JPEG3 = 35,
    TAG_DEFINE_BITS_LOSSLESS2 = 36,
    TAG_DEFINE_SPRITE = 39,
    TAG_SOUND_STREAM_HEAD2 = 45,
    TAG_PLACE_OBJECT3 = 70,
    TAG_DEFINE_SHAPE4 = 83,
};

const int MAX_BITMAP_SIDE = 8192;
// Bounds both the file as stored and the unpacked length that its header declares.
const size_t MAX_MOVIE_BYTES = 64u * 1024u * 1024u;
// How many frame changes one call of goto_frame may make.
const int MAX_GOTO_CHAIN = 16;
// Clips inside clips deeper than this are not made (a clip may place itself).
const int MAX_CLIP_NESTING = 16;

// Turns a colour stored as c * a / 255 back into c: 64 at alpha 128 gives 127. The cap is for data
// whose colour exceeds its alpha.
uint8_t Unpremultiply(uint8_t c, uint8_t a) { return a == 0 ? 0 : static_cast<uint8_t>(std::min(255, c * 255 / a)); }

}  // namespace

// ---------------------------------------------------------------------------
// movie_definition

movie_definition::~movie_definition()
{
    // Sounds go back only to the handler that made them; a handler set since
    // then knows nothing of these handles.
    sound_handler* sh = get_sound_handler();
    // The pointer alone is not enough, as a new handler may sit at the address of the old one; the
    // generation tells them apart.
    if (sh && sh == m_sound_owner && m_sound_generation == sound_handler_generation()) {
        for (const auto& s : m_sounds) sh->delete_sound(s.second);
    }
}

// Takes the file's contents after the eight-byte file header. Only a cut movie header makes it
// fail; damage further on ends the reading but keeps the frames and characters read so far.
bool movie_definition::read(const uint8_t* data, size_t size, int version)
{
    m_version = version;
    swf_stream in(data, size);
    in.read_rect(m_frame_size);
    // The rate is 8.8 fixed point: 0x1800 is 24 frames a second.
    m_frame_rate = in.read_u16() / 256.0f;
    const int header_frames = in.read_u16();
    if (in.failed()) {
        log_error("gameswf: movie header is cut short\n");
        return false;
    }
    // Collects the control tags of the current frame until a show-frame tag closes it.
    std::vector<control_tag> frame;
    while (in.remaining() >= 2) {
        const uint16_t head = in.read_u16();
        const int code = head >> 6;
        size_t length = head & 0x3F;
        // The low six bits hold the length; 63 means that a 32-bit length follows. A head of
        // 0x0243 is tag 9 with three bytes.
        if (length == 0x3F) length = in.read_u32();
        if (in.failed() || length > in.remaining()) {
            log_error("gameswf: tag %d is cut short; the movie ends there\n", code);
            break;
        }
        const uint8_t* body = in.read_bytes(length);
        if (code == TAG_END) break;
        if (code == TAG_SHOW_FRAME) {
            m_frames.push_back(std::move(frame));
            // A moved-from vector has no promised contents, so it is emptied before the next frame
            // uses it.
            frame.clear();
            continue;
        }
        // Each tag gets a stream over its own bytes, so a reader that stops early or fails does
        // not shift the start of the next tag.
        swf_stream tag(body, length);
        read_tag(code, tag, frame);
    }
    // Control tags after the last show-frame tag make a frame of their own.
    if (!frame.empty()) m_frames.push_back(std::move(frame));
    // The header may promise more frames than the tags deliver: 10 promised and 7 read gives 10,
    // the last three empty. At least one is made so that frame 0 exists.
    const size_t count = std::max<size_t>({static_cast<size_t>(header_frames), m_frames.size(), 1});
    m_frames.resize(count);
    return true;
}

// Sorts one tag: definitions go into the movie's dictionaries by id, control tags to the end of
// frame in file order. read_sprite calls it too, with the frame of a clip, so a case that looks at
// m_frames sees the main timeline and not the clip's.
void movie_definition::read_tag(int code, swf_stream& in, std::vector<control_tag>& frame)
{
    switch (code) {
    case TAG_DEFINE_SHAPE:
    case TAG_DEFINE_SHAPE2:
    case TAG_DEFINE_SHAPE3:
    case TAG_DEFINE_SHAPE4: {
        const int id = in.read_u16();
        const int version = code == TAG_DEFINE_SHAPE ? 1 : code == TAG_DEFINE_SHAPE2 ? 2 : code == TAG_DEFINE_SHAPE3 ? 3 : 4;
        smart_ptr<shape_definition> shape = new shape_definition();
        // A shape that fails to read leaves an earlier one with the same id in place.
        if (shape->read(in, version, m_bitmaps)) {
            m_shapes[id] = shape;
        } else {
            log_error("gameswf: shape %d is broken and left out\n", id);
        }
        break;
    }
    case TAG_PLACE_OBJECT:
    case TAG_PLACE_OBJECT2:
    case TAG_PLACE_OBJECT3:
        read_place(code, in, frame);
        break;
    case TAG_REMOVE_OBJECT:
    case TAG_REMOVE_OBJECT2: {
        control_tag t;
        t.m_kind = control_tag::REMOVE;
        // The older tag has the character id before the depth. Removal goes by depth alone, so the
        // id is read past.
        if (code == TAG_REMOVE_OBJECT) in.read_u16();
        t.m_depth = in.read_u16();
        if (!in.failed()) frame.push_back(t);
        break;
    }
    case TAG_SET_BACKGROUND_COLOR: {
        control_tag t;
        t.m_kind = control_tag::BACKGROUND;
        t.m_color = in.read_rgb();
        if (in.failed()) break;
        // The first colour set in the first frame also becomes the movie's starting background, to
        // which move_to returns when it goes back.
        if (m_frames.empty() && std::none_of(frame.begin(), frame.end(), [](const control_tag& c) {
                return c.m_kind == control_tag::BACKGROUND;
            })) {
            m_background = t.m_color;
        }
        frame.push_back(t);
        break;
    }
    case TAG_DO_ACTION: {
        control_tag t;
        t.m_kind = control_tag::ACTION;
        // The bytes are copied because load_file's buffer is gone by the time the actions run.
        t.m_actions.assign(in.here(), in.here() + in.remaining());
        frame.push_back(std::move(t));
        break;
    }
    case TAG_DEFINE_SPRITE:
        read_sprite(in);
        break;
    case TAG_JPEG_TABLES:
        // read_bitmap_jpeg uses these while it reads a bitmap, so they must come earlier in the
        // file than the bitmaps that need them.
        m_jpeg_tables.assign(in.here(), in.here() + in.remaining());
        break;
    case TAG_DEFINE_BITS:
    case TAG_DEFINE_BITS_JPEG2:
    case TAG_DEFINE_BITS_JPEG3:
        read_bitmap_jpeg(code, in);
        break;
    case TAG_DEFINE_BITS_LOSSLESS:
    case TAG_DEFINE_BITS_LOSSLESS2:
        read_bitmap_lossless(code, in);
        break;
    case TAG_DEFINE_SOUND:
        read_sound(in);
        break;
    case TAG_START_SOUND: {
        control_tag t;
        t.m_kind = control_tag::START_SOUND;
        t.m_sound = in.read_u16();
        const uint8_t flags = in.read_u8();
        t.m_stop = (flags & 0x20) != 0;
        // The two points are not used, but must be read past to reach the loop count.
        if (flags & 0x01) in.read_u32();  // in point
        if (flags & 0x02) in.read_u32();  // out point
        if (flags & 0x04) t.m_loops = in.read_u16();
        if (!in.failed()) frame.push_back(t);
        break;
    }
    default:
        // Remembers each code once, so the message for sound stream blocks, which can come in
        // every frame, is logged a single time for each code.
        if (std::find(m_logged_codes.begin(), m_logged_codes.end(), code) == m_logged_codes.end()) {
            m_logged_codes.push_back(code);
            if (code == TAG_SOUND_STREAM_HEAD || code == TAG_SOUND_STREAM_HEAD2 || code == TAG_SOUND_STREAM_BLOCK) {
                log_msg("gameswf: tag %d is not played by this player\n", code);
            }
        }
        break;
    }
}

// Reads a clip as a small movie inside one tag, with the same tag headers and frame rules as read.
// The characters it places are looked up in the movie's dictionaries, since definitions are not
// accepted here; this also keeps read_tag from calling itself through nested sprites.
void movie_definition::read_sprite(swf_stream& in)
{
    const int id = in.read_u16();
    const int header_frames = in.read_u16();
    if (in.failed()) return;
    smart_ptr<sprite_definition> sprite = new sprite_definition();
    std::vector<control_tag> frame;
    while (in.remaining() >= 2) {
        const uint16_t head = in.read_u16();
        const int code = head >> 6;
        size_t length = head & 0x3F;
        if (length == 0x3F) length = in.read_u32();
        // A cut tag ends this clip only; its frames so far are kept and the movie reads on.
        if (in.failed() || length > in.remaining()) break;
        const uint8_t* body = in.read_bytes(length);
        if (code == TAG_END) break;
        if (code == TAG_SHOW_FRAME) {
            sprite->m_frames.push_back(std::move(frame));
            frame.clear();
            continue;
        }
        // A clip's timeline holds control tags only.
        if (code == TAG_PLACE_OBJECT || code == TAG_PLACE_OBJECT2 || code == TAG_PLACE_OBJECT3 ||
            code == TAG_REMOVE_OBJECT || code == TAG_REMOVE_OBJECT2 || code == TAG_DO_ACTION ||
            code == TAG_START_SOUND) {
            swf_stream tag(body, length);
            read_tag(code, tag, frame);
        }
    }
    if (!frame.empty()) sprite->m_frames.push_back(std::move(frame));
    sprite->m_frames.resize(std::max<size_t>({static_cast<size_t>(header_frames), sprite->m_frames.size(), 1}));
    m_sprites[id] = sprite;
}

// Turns the three forms of the place tag into one PLACE control tag. The optional fields lie one
// after another with no lengths, so each one flagged must be read in this order, even if its value
// is not used, or the later ones would be misread.
void movie_definition::read_place(int code, swf_stream& in, std::vector<control_tag>& frame)
{
    control_tag t;
    t.m_kind = control_tag::PLACE;
    if (code == TAG_PLACE_OBJECT) {
        t.m_character = in.read_u16();
        t.m_depth = in.read_u16();
        t.m_has_matrix = true;
        in.read_matrix(t.m_matrix);
        // The old tag has no flag for its colour transform; bytes left over are the only sign of
        // one.
        if (in.remaining() > 0) {
            t.m_has_cxform = true;
            in.read_cxform(t.m_cxform, false);
        }
        t.m_clip_depth = 0;
    } else {
        const uint8_t flags = in.read_u8();
        uint8_t flags3 = 0;
        if (code == TAG_PLACE_OBJECT3) flags3 = in.read_u8();
        t.m_depth = in.read_u16();
        // The name comes before the character id, so missing it would shift all that follows.
        if ((flags3 & 0x08) || ((flags3 & 0x10) && (flags & 0x02))) in.read_string();  // class name
        t.m_move = (flags & 0x01) != 0;
        if (flags & 0x02) t.m_character = in.read_u16();
        if (flags & 0x04) {
            t.m_has_matrix = true;
            in.read_matrix(t.m_matrix);
        }
        if (flags & 0x08) {
            t.m_has_cxform = true;
            in.read_cxform(t.m_cxform, true);
        }
        if (flags & 0x10) in.read_u16();     // ratio
        if (flags & 0x20) in.read_string();  // name
        // A fresh place without this field is no mask, hence 0. A move leaves m_clip_depth as
        // control_tag made it, which execute_frame reads as no change when it is negative.
        if (flags & 0x40) t.m_clip_depth = in.read_u16();
        else if (!t.m_move) t.m_clip_depth = 0;
    }
    if (!in.failed()) frame.push_back(t);
}

// Takes ownership of the picture, of which callers pass one kind and null for the other, and frees
// it on return. The handler's create call must therefore have taken all it needs from the pixels.
// With no render handler set at load time the id is still entered, with a null bitmap.
void movie_definition::add_bitmap(int id, image::rgb* rgb, image::rgba* rgba)
{
    std::unique_ptr<image::rgb> own_rgb(rgb);
    std::unique_ptr<image::rgba> own_rgba(rgba);
    render_handler* rh = get_render_handler();
    bitmap_info* bi = nullptr;
    if (rh && rgb) bi = rh->create_bitmap_info_rgb(rgb);
    if (rh && rgba) bi = rh->create_bitmap_info_rgba(rgba);
    m_bitmaps[id] = bi;
}

void movie_definition::read_bitmap_jpeg(int code, swf_stream& in)
{
    const int id = in.read_u16();
    size_t image_size = in.remaining();
    // This tag gives the size of the picture data, because compressed alpha values follow it; the
    // other two fill the tag to its end.
    if (code == TAG_DEFINE_BITS_JPEG3) {
        image_size = in.read_u32();
        if (image_size > in.remaining()) {
            log_error("gameswf: bitmap %d is cut short\n", id);
            return;
        }
    }
    const uint8_t* data = in.read_bytes(image_size);
    if (!data || in.failed()) return;
    // The kind is judged by the data and not by the tag code, since these tags may hold a PNG or
    // GIF too. A PNG brings its own alpha, so nothing after it is read.
    if (is_png(data, image_size)) {
        image::rgba* im = decode_png(data, image_size);
        if (!im) log_error("gameswf: can't read the PNG of bitmap %d\n", id);
        else add_bitmap(id, nullptr, im);
        return;
    }
    if (is_gif(data, image_size)) {
        log_error("gameswf: GIF bitmap %d is not read by this player\n", id);
        return;
    }
    // Only this tag leaves its tables to the shared ones; the others carry them in their own data.
    const bool shared_tables = code == TAG_DEFINE_BITS;
    std::unique_ptr<image::rgb> rgb(decode_jpeg(shared_tables ? m_jpeg_tables.data() : nullptr,
                                                shared_tables ? m_jpeg_tables.size() : 0, data, image_size));
    if (!rgb) {
        log_error("gameswf: can't read the JPEG of bitmap %d\n", id);
        return;
    }
    std::vector<uint8_t> alpha;
    if (code == TAG_DEFINE_BITS_JPEG3 && in.remaining() > 0) {
        const size_t pixels = static_cast<size_t>(rgb->m_width) * rgb->m_height;
        // The alpha plane has one byte a pixel and no row padding, unlike the colour rows. At a
        // width of 5, row 2 starts at byte 10 of the alpha and at byte 32 of the colours.
        if (inflate_exact(in.here(), in.remaining(), pixels, alpha)) {
            image::rgba* im = image::create_rgba(rgb->m_width, rgb->m_height);
            if (im) {
                for (int y = 0; y < rgb->m_height; ++y)
                    for (int x = 0; x < rgb->m_width; ++x) {
                        const uint8_t* p = rgb->m_data + static_cast<size_t>(y) * rgb->m_pitch + x * 3;
                        im->set_pixel(x, y, p[0], p[1], p[2], alpha[static_cast<size_t>(y) * rgb->m_width + x]);
                    }
                add_bitmap(id, nullptr, im);
                return;
            }
        }
        log_error("gameswf: the alpha of bitmap %d is broken; drawn opaque\n", id);
    }
    // Reached with no alpha data, or with alpha that could not be used. release hands the picture
    // over, so it is not freed twice.
    add_bitmap(id, rgb.release(), nullptr);
}

// Reads a zlib-packed bitmap in three steps: the header gives the layout, the layout gives the
// exact unpacked size, and the unpacked rows are then copied pixel by pixel. Format 3 has a colour
// table and one index byte a pixel, format 4 has two bytes a pixel and format 5 has four.
void movie_definition::read_bitmap_lossless(int code, swf_stream& in)
{
    const bool with_alpha = code == TAG_DEFINE_BITS_LOSSLESS2;
    const int id = in.read_u16();
    const int format = in.read_u8();
    const int w = in.read_u16();
    const int h = in.read_u16();
    int table = 0;
    // Stored as the count less one, so 255 stands for 256 colours.
    if (format == 3) table = in.read_u8() + 1;
    // Checked before the sizes below are multiplied and memory is set aside for them.
    if (in.failed() || w <= 0 || h <= 0 || w > MAX_BITMAP_SIDE || h > MAX_BITMAP_SIDE) {
        log_error("gameswf: bitmap %d has a bad header\n", id);
        return;
    }
    const size_t entry = with_alpha ? 4 : 3;
    size_t row = 0, expected = 0;
    if (format == 3) {
        // Index rows are padded to four bytes, so a width of 5 takes 8. With two rows and four
        // colours of four bytes, the data must unpack to 16 + 16 = 32 bytes.
        row = (static_cast<size_t>(w) + 3) & ~size_t(3);
        expected = table * entry + row * h;
    } else if (format == 4 && !with_alpha) {
        row = (static_cast<size_t>(w) * 2 + 3) & ~size_t(3);
        expected = row * h;
    } else if (format == 5) {
        row = static_cast<size_t>(w) * 4;
        expected = row * h;
    } else {
        log_error("gameswf: bitmap %d has the unknown format %d\n", id, format);
        return;
    }
    std::vector<uint8_t> raw;
    if (!inflate_exact(in.here(), in.remaining(), expected, raw)) {
        log_error("gameswf: can't inflate bitmap %d\n", id);
        return;
    }
    const uint8_t* colours = raw.data();
    // The colour table, when there is one, leads the unpacked data, and the rows follow it.
    const uint8_t* pixels = raw.data() + (format == 3 ? table * entry : 0);
    if (with_alpha) {
        image::rgba* im = image::create_rgba(w, h);
        if (!im) return;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t r = 0, g = 0, b = 0, a = 0;
                if (format == 3) {
                    const int index = pixels[y * row + x];
                    // An index past the table would read into the rows; such a pixel stays fully
                    // transparent.
                    if (index < table) {
                        const uint8_t* c = colours + index * 4;
                        r = c[0], g = c[1], b = c[2], a = c[3];
                    }
                } else {
                    const uint8_t* p = pixels + y * row + x * 4;
                    // Alpha comes first in the file but last in the picture.
                    a = p[0], r = p[1], g = p[2], b = p[3];
                }
                // Stored premultiplied by alpha; the handlers blend straight colours.
                im->set_pixel(x, y, Unpremultiply(r, a), Unpremultiply(g, a), Unpremultiply(b, a), a);
            }
        add_bitmap(id, nullptr, im);
        return;
    }
    image::rgb* im = image::create_rgb(w, h);
    if (!im) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* out = im->m_data + static_cast<size_t>(y) * im->m_pitch + x * 3;
            if (format == 3) {
                const int index = pixels[y * row + x];
                // An index past the table leaves the pixel black, as create_rgb zeroes the buffer.
                if (index < table) std::memcpy(out, colours + index * 3, 3);
            } else if (format == 4) {
                const uint8_t* p = pixels + y * row + x * 2;
                // The high byte comes first, with five bits each for red, green and blue below an
                // unused top bit. Scaling by 255 / 31 takes 31 to 255 and 16 to 131.
                const int v = (p[0] << 8) | p[1];
                out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
                out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
                out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
            } else {
                // The first of the four bytes is not used, hence the + 1.
                std::memcpy(out, pixels + y * row + x * 4 + 1, 3);
            }
        }
    add_bitmap(id, im, nullptr);
}

// Passes the sound's data to the current handler and keeps the handle it returns. With no handler
// set while the movie loads, the sound is not entered, and later start tags for it do nothing.
void movie_definition::read_sound(swf_stream& in)
{
    const int id = in.read_u16();
    const uint8_t flags = in.read_u8();
    const uint32_t sample_count = in.read_u32();
    if (in.failed()) return;
    static const int RATES[4] = {5512, 11025, 22050, 44100};
    // One byte packs it all: flags of 0x2F mean format 2, rate index 3, which is 44100, and
    // stereo.
    const int format = flags >> 4;
    const int rate = RATES[(flags >> 2) & 3];
    const bool stereo = (flags & 1) != 0;
    sound_handler* sh = get_sound_handler();
    if (!sh) return;
    // The destructor gives all the handles back to a single handler, so one movie may not mix
    // handles from two.
    if (m_sound_owner && (m_sound_owner != sh || m_sound_generation != sound_handler_generation())) {
        log_error("gameswf: the sound handler changed while sound %d was read; left out\n", id);
        return;
    }
    std::vector<uint8_t> bytes(in.here(), in.here() + in.remaining());
    // The sample count is held to the largest int before the cast, as a bigger one would turn
    // negative.
    const int handle = sh->create_sound(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()),
                                        static_cast<int>(std::min<uint32_t>(sample_count, 0x7FFFFFFF)),
                                        static_cast<sound_handler::format_type>(format), rate, stereo);
    m_sound_owner = sh;
    m_sound_generation = sound_handler_generation();
    auto it = m_sounds.find(id);
    // A sound defined twice keeps its first handle; the second goes back.
    if (it != m_sounds.end()) sh->delete_sound(handle);
    else m_sounds[id] = handle;
}

// ---------------------------------------------------------------------------
// movie_budget

bool movie_budget::admit_object()
{
    if (m_objects < MAX_OBJECTS) return true;
    warn();
    return false;
}

// Takes one step from the allowance that the main timeline and its clips share. A false answer
// means stop: callers return at once and leave the rest undone.
bool movie_budget::spend()
{
    if (m_steps >= MAX_STEPS_PER_FRAME) {
        warn();
        return false;
    }
    ++m_steps;
    return true;
}

void movie_budget::warn()
{
    if (m_warned) return;
    m_warned = true;
    log_error("gameswf: the movie asks for more than %d placed characters or %d steps in a frame; the rest is "
              "left out\n",
              MAX_OBJECTS, MAX_STEPS_PER_FRAME);
}

// ---------------------------------------------------------------------------
// movie_instance

movie_instance::movie_instance(movie_definition* def)
    : m_def(def), m_frames(&def->m_frames), m_background(def->m_background), m_budget(new movie_budget())
{
    // Frame 0 runs inside the constructor, so its actions can reach the fscommand callback before
    // load_file has returned the root.
    start();
}

movie_instance::movie_instance(movie_definition* def, const sprite_definition* sprite, int nesting,
                               movie_budget* budget)
    : m_def(def), m_frames(&sprite->m_frames), m_background(def->m_background), m_budget(budget),
      m_nesting(nesting), m_sprite_def(sprite)
{
    // Starting a clip places the clips of its own first frame, so construction recurses;
    // place_clip sets the limit through m_nesting.
    start();
}

movie_instance::~movie_instance()
{
    // The clips of the display list give back their own share as they go.
    m_budget->m_objects -= m_counted;
}

// Books the change in this display list's size since the last call: from 3 entries to 5 adds 2,
// and clearing them takes 5 away. It must follow every insertion, removal or clearing, or the
// shared total drifts.
void movie_instance::count_objects()
{
    const int size = static_cast<int>(m_display_list.size());
    m_budget->m_objects += size - m_counted;
    m_counted = size;
}

// Runs frame 0 directly because goto_frame does nothing for the frame that is already current. A
// goto asked for by that frame is taken out and cleared before it is followed.
void movie_instance::start()
{
    execute_frame(0, true);
    const int pending = m_pending_goto;
    m_pending_goto = -1;
    if (pending >= 0) goto_frame(pending);
}

// Applies one frame's control tags in order. Without actions it only rebuilds the display list and
// background, which is how move_to passes over frames without replaying their scripts and sounds.
// When the budget runs out, the rest of the frame is dropped.
void movie_instance::execute_frame(int frame, bool with_actions)
{
    if (frame < 0 || frame >= frame_count()) return;
    for (const control_tag& t : (*m_frames)[frame]) {
        if (!m_budget->spend()) return;
        switch (t.m_kind) {
        case control_tag::PLACE: {
            auto it = m_display_list.find(t.m_depth);
            // A move for an empty depth is treated as a fresh place, provided it names a
            // character.
            if (!t.m_move || it == m_display_list.end()) {
                if (t.m_character < 0) break;
                // Must be asked before the lookup below, which inserts the entry. Replacing the
                // object at a used depth adds none and needs no leave.
                if (it == m_display_list.end() && !m_budget->admit_object()) break;
                display_object& o = m_display_list[t.m_depth];
                // Booked before place_clip, because the new clip's first frame draws on the same
                // total.
                count_objects();
                // Clears what the previous object at this depth had, so its matrix, colours and
                // clip do not carry over.
                o = display_object();
                o.m_character = t.m_character;
                if (t.m_has_matrix) o.m_matrix = t.m_matrix;
                if (t.m_has_cxform) o.m_cxform = t.m_cxform;
                o.m_clip_depth = std::max(0, t.m_clip_depth);
                place_clip(o);
            } else {
                display_object& o = it->second;
                // Naming the same character again leaves its clip playing where it is; only a
                // different one starts a new clip.
                if (t.m_character >= 0 && t.m_character != o.m_character) {
                    o.m_character = t.m_character;
                    place_clip(o);
                }
                if (t.m_has_matrix) o.m_matrix = t.m_matrix;
                if (t.m_has_cxform) o.m_cxform = t.m_cxform;
                // Negative means that the tag said nothing about masking; 0 turns a mask back into
                // an ordinary object.
                if (t.m_clip_depth >= 0) o.m_clip_depth = t.m_clip_depth;
            }
            break;
        }
        case control_tag::REMOVE:
            m_display_list.erase(t.m_depth);
            count_objects();
            break;
        case control_tag::BACKGROUND:
            m_background = t.m_color;
            break;
        case control_tag::ACTION:
            // Actions note a goto in m_pending_goto instead of following it, so the frame list and
            // display list are not changed under this loop.
            if (with_actions) run_actions(t.m_actions);
            break;
        case control_tag::START_SOUND: {
            if (!with_actions) break;
            sound_handler* sh = get_sound_handler();
            auto it = m_def->m_sounds.find(t.m_sound);
            if (!sh || it == m_def->m_sounds.end()) break;
            if (t.m_stop) sh->stop_sound(it->second);
            else sh->play_sound(this, it->second, t.m_loops);
            break;
        }
        }
    }
}

void movie_instance::place_clip(display_object& o)
{
    // Dropped first, so that a character that is no clip, or one refused by the limits below,
    // leaves none behind.
    o.m_sprite = nullptr;
    auto it = m_def->m_sprites.find(o.m_character);
    if (it == m_def->m_sprites.end() || m_nesting >= MAX_CLIP_NESTING || !m_budget->spend()) return;
    o.m_sprite = new movie_instance(m_def, it->second.get_ptr(), m_nesting + 1, m_budget.get_ptr());
}

// Moves each playing clip of this display list on by one frame, the innermost first. The clips
// that a move places have run their first frame by then and are ticked from the next round on.
void movie_instance::tick_clips()
{
    // Copies of the references: a clip's actions cannot remove it from under
    // this loop, since they only act on its own timeline.
    std::vector<smart_ptr<movie_instance>> clips;
    for (auto& entry : m_display_list)
        if (entry.second.m_sprite) clips.push_back(entry.second.m_sprite);
    for (auto& clip : clips) {
        if (!m_budget->spend()) return;
        clip->tick_clips();
        // A stopped clip stays on its frame, but the clips inside it have already moved on above.
        if (clip->m_state != root::PLAY) continue;
        // Clips loop: one of three frames goes from 2 back to 0. A clip of a single frame gets its
        // own frame as next and is left alone.
        const int next = clip->m_current_frame + 1 < clip->frame_count() ? clip->m_current_frame + 1 : 0;
        if (next != clip->m_current_frame) clip->goto_frame(next);
    }
}

// Brings the display list to the state it has at frame. Going from 2 to 5 applies 3 and 4 without
// actions and then 5 in full. Going from 5 to 2 cannot undo tags, so it empties the list, applies
// 0 and 1 without actions and then 2 in full.
void movie_instance::move_to(int frame)
{
    if (frame < m_current_frame) {
        m_display_list.clear();
        count_objects();
        m_background = m_def->m_background;
        for (int f = 0; f < frame; ++f) execute_frame(f, false);
    } else {
        for (int f = m_current_frame + 1; f < frame; ++f) execute_frame(f, false);
    }
    // Set before the frame runs, because its next and previous actions count from m_current_frame.
    m_current_frame = frame;
    execute_frame(frame, true);
}

void movie_instance::goto_frame(int frame)
{
    // Frame actions may ask for another frame; a chain of such gotos is
    // followed a few steps only, so two frames sending to each other stop.
    for (int step = 0; step < MAX_GOTO_CHAIN; ++step) {
        // Also ends the chain: when the frame just run asked for nothing, the value here is -1.
        if (frame < 0 || frame >= frame_count() || frame == m_current_frame) return;
        // Drops any older request, so that after move_to the field holds only what the new frame
        // asked for.
        m_pending_goto = -1;
        move_to(frame);
        frame = m_pending_goto;
        m_pending_goto = -1;
    }
}

void movie_instance::handle_url(const std::string& url, const std::string& target)
{
    static const char PREFIX[] = "FSCommand:";
    // Compares the ten letters of the prefix in either case. For "fscommand:quit" the callback
    // gets "quit" and the target as its argument.
    if (strncasecmp(url.c_str(), PREFIX, sizeof(PREFIX) - 1) == 0) {
        if (fscommand_callback cb = get_fscommand_callback()) cb(this, url.c_str() + sizeof(PREFIX) - 1, target.c_str());
        return;
    }
    log_msg("gameswf: getURL '%s' is not followed\n", url.c_str());
}

// Runs one block of action bytecode on a stack of strings. It knows timeline control, getURL, push
// and pop; other codes are passed over by their length and leave the stack as it is. Both the
// stack and the constant pool last for this block only.
void movie_instance::run_actions(const std::vector<uint8_t>& actions)
{
    swf_stream in(actions.data(), actions.size());
    std::vector<std::string> stack, pool;
    // Popping an empty stack gives an empty string, so a block with too few pushes still runs.
    auto pop = [&stack]() {
        if (stack.empty()) return std::string();
        std::string v = stack.back();
        stack.pop_back();
        return v;
    };
    while (in.remaining() > 0) {
        const uint8_t code = in.read_u8();
        if (code == 0) break;
        // Codes from 0x80 up carry a 16-bit length and a payload; the lower ones are a single
        // byte.
        size_t length = code >= 0x80 ? in.read_u16() : 0;
        const uint8_t* payload = in.read_bytes(length);
        if (in.failed()) break;
        // The payload has its own stream, so an action that reads too little does not disturb the
        // next one.
        swf_stream p(payload, length);
        const int last = frame_count() - 1;
        switch (code) {
        case 0x04: m_pending_goto = std::min(m_current_frame + 1, last); break;  // next frame
        case 0x05: m_pending_goto = std::max(m_current_frame - 1, 0); break;     // previous frame
        case 0x06: m_state = root::PLAY; break;
        case 0x07: m_state = root::STOP; break;
        // Counts frames from 0, unlike the stack form in 0x9F. One past the end is ignored later
        // by goto_frame.
        case 0x81: m_pending_goto = p.read_u16(); break;
        case 0x83: {
            // The URL is read in a statement of its own because the order in which arguments are
            // evaluated is not fixed, and the target follows it in the payload.
            const std::string url = p.read_string();
            handle_url(url, p.read_string());
            break;
        }
        case 0x88: {
            pool.clear();
            const int count = p.read_u16();
            // Also stops at the end of the payload, so a count that is too large adds no empty
            // entries.
            for (int i = 0; i < count && p.remaining() > 0; ++i) pool.push_back(p.read_string());
            break;
        }
        // One push may hold several values, each led by a type byte. All are turned into text, as
        // the stack holds strings only.
        case 0x96:
            while (p.remaining() > 0 && !p.failed()) {
                const uint8_t type = p.read_u8();
                char text[64];
                if (type == 0) {
                    stack.push_back(p.read_string());
                } else if (type == 1) {
                    uint32_t bits = p.read_u32();
                    float f;
                    std::memcpy(&f, &bits, 4);
                    std::snprintf(text, sizeof(text), "%g", f);
                    stack.push_back(text);
                } else if (type == 2) {
                    stack.push_back("null");
                } else if (type == 3) {
                    stack.push_back("undefined");
                } else if (type == 4) {
                    // Names a register. Registers are not kept here, so an empty string takes the
                    // place and the stack keeps its depth.
                    p.read_u8();
                    stack.push_back(std::string());
                } else if (type == 5) {
                    stack.push_back(p.read_u8() ? "true" : "false");
                } else if (type == 6) {
                    // The word with the high 32 bits is stored first, so the two are read apart
                    // and joined.
                    const uint64_t hi = p.read_u32(), lo = p.read_u32();
                    const uint64_t bits = (hi << 32) | lo;
                    double d;
                    std::memcpy(&d, &bits, 8);
                    std::snprintf(text, sizeof(text), "%g", d);
                    stack.push_back(text);
                } else if (type == 7) {
                    std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(p.read_u32()));
                    stack.push_back(text);
                } else if (type == 8 || type == 9) {
                    const size_t index = type == 8 ? p.read_u8() : p.read_u16();
                    stack.push_back(index < pool.size() ? pool[index] : std::string());
                } else {
                    // The size of an unknown type can't be told, so the rest of this push is given
                    // up.
                    break;
                }
            }
            break;
        case 0x17: pop(); break;
        case 0x9A: {
            // The URL was pushed first, so the target is on top.
            const std::string target = pop();
            const std::string url = pop();
            handle_url(url, target);
            break;
        }
        case 0x9F: {
            const uint8_t flags = p.read_u8();
            const int bias = (flags & 2) ? p.read_u16() : 0;
            const std::string frame = pop();
            char* end = nullptr;
            const long n = std::strtol(frame.c_str(), &end, 10);
            // The stack form counts from 1: "5" with no bias goes to frame 4. Text that does not
            // begin with a number asks for no frame, yet the play state below is still set.
            if (end != frame.c_str()) m_pending_goto = static_cast<int>(std::clamp<long>(n - 1 + bias, 0, last));
            m_state = (flags & 1) ? root::PLAY : root::STOP;
            break;
        }
        default:
            break;
        }
    }
}

// Draws the display list and the clips in it. Masking relies on the entries coming in rising
// depth: a mask at depth 3 with a clip depth of 7 covers depths 4 to 7 and is taken off at the
// first entry beyond.
void movie_instance::display(render_handler* rh, const matrix& parent, const cxform& parent_cx) const
{
    bool masking = false;
    int mask_end = 0;
    for (const auto& entry : m_display_list) {
        const int depth = entry.first;
        const display_object& o = entry.second;
        if (masking && depth > mask_end) {
            rh->disable_mask();
            masking = false;
        }
        // The parent is on the left, so the object's own matrix applies first and the parent's
        // after it. The colours below work the same way.
        matrix m = parent;
        m.concatenate(o.m_matrix);
        cxform cx = parent_cx;
        cx.concatenate(o.m_cxform);
        auto it = m_def->m_shapes.find(o.m_character);
        if (o.m_clip_depth > 0) {
            // Masks do not nest here: a new one replaces the one in force.
            if (masking) rh->disable_mask();
            rh->begin_submit_mask();
            // Masks are drawn with identity colours, so neither the object's nor its parent's
            // colour transform touches them.
            if (it != m_def->m_shapes.end()) it->second->display(rh, m, cxform::identity);
            if (o.m_sprite) o.m_sprite->display(rh, m, cxform::identity);
            rh->end_submit_mask();
            masking = true;
            mask_end = o.m_clip_depth;
            continue;
        }
        if (it != m_def->m_shapes.end()) it->second->display(rh, m, cx);
        if (o.m_sprite) o.m_sprite->display(rh, m, cx);
    }
    // A mask may reach past the last depth used; it must not stay on for what is drawn after this
    // list.
    if (masking) rh->disable_mask();
}

// ---------------------------------------------------------------------------
// root

root::root(movie_definition* def) : m_def(def)
{
    m_movie = new movie_instance(def);
}

root::~root() = default;

void root::set_display_viewport(int x0, int y0, int width, int height)
{
    m_viewport_x0 = x0;
    m_viewport_y0 = y0;
    m_viewport_width = width;
    m_viewport_height = height;
}

void root::set_background_alpha(float alpha)
{
    // std::clamp would let a NaN through, so a value that is not finite counts as opaque.
    m_background_alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

rgba root::get_background_color() const
{
    rgba c = m_movie->m_background;
    // The movie's colour has its alpha replaced by the host's setting: 0.5 gives 128.
    c.m_a = static_cast<Uint8>(std::lround(m_background_alpha * 255));
    return c;
}

void root::notify_mouse_state(int x, int y, int buttons)
{
    m_mouse_x = x;
    m_mouse_y = y;
    m_mouse_buttons = buttons;
}

void root::get_mouse_state(int* x, int* y, int* buttons) const
{
    if (x) *x = m_mouse_x;
    if (y) *y = m_mouse_y;
    if (buttons) *buttons = m_mouse_buttons;
}

// Turns elapsed time into whole frames and keeps the rest for the next call. At 8 frames a second,
// 0.3125 s gives two steps and leaves 0.0625 s.
void root::advance(float delta_seconds)
{
    // Called once here, before the steps, so all the frames made up in this call share one
    // allowance.
    m_movie->m_budget->new_frame();
    // A NaN or infinite time would stay in m_time_remainder and spoil the later calls.
    if (!std::isfinite(delta_seconds) || delta_seconds < 0) delta_seconds = 0;
    const int count = get_frame_count();
    int steps = 0;
    if (m_def->m_frame_rate <= 0) {
        // No rate: a frame every call rather than a division by zero.
        steps = 1;
    } else {
        const float frame_time = 1.0f / m_def->m_frame_rate;
        m_time_remainder += delta_seconds;
        // One call makes at most as many steps as the movie has frames, but never fewer than two
        // are allowed.
        const int limit = std::max(count, 2);
        while (m_time_remainder >= frame_time && steps < limit) {
            m_time_remainder -= frame_time;
            ++steps;
        }
        // Drops the backlog at the limit, so a long stall is not played back over the following
        // calls.
        if (steps == limit) m_time_remainder = 0;
    }
    // Clips go on playing while the main timeline is stopped or held on its
    // last frame.
    for (int i = 0; i < steps; ++i) {
        m_movie->tick_clips();
        // The main timeline stops at its last frame, where a clip would go back to its first.
        if (m_movie->m_state == PLAY && m_movie->m_current_frame + 1 < count) {
            m_movie->goto_frame(m_movie->m_current_frame + 1);
        }
    }
}

void root::display()
{
    render_handler* rh = get_render_handler();
    if (!rh) return;
    int w = m_viewport_width, h = m_viewport_height;
    // Until the host sets a usable viewport, the movie's own size in pixels is used.
    if (w <= 0 || h <= 0) {
        w = get_movie_width();
        h = get_movie_height();
    }
    const rect& f = m_def->m_frame_size;
    // The frame goes over in twips beside a viewport in pixels; fitting the one to the other is
    // left to the handler.
    rh->begin_display(get_background_color(), m_viewport_x0, m_viewport_y0, w, h, f.m_x_min, f.m_x_max, f.m_y_min,
                      f.m_y_max);
    m_movie->display(rh, matrix::identity, cxform::identity);
    rh->end_display();
}

int root::get_current_frame() const { return m_movie->m_current_frame; }
int root::get_frame_count() const { return static_cast<int>(m_def->m_frames.size()); }
void root::goto_frame(int frame)
{
    // A goto from the host gets an allowance of its own, as going back may run every frame up to
    // the target again.
    m_movie->m_budget->new_frame();
    m_movie->goto_frame(frame);
}
int root::get_display_object_count() const { return m_movie->m_budget->m_objects; }
void root::set_play_state(play_state state) { m_movie->m_state = state; }
root::play_state root::get_play_state() const { return m_movie->m_state; }
float root::get_frame_rate() const { return m_def->m_frame_rate; }
int root::get_movie_version() const { return m_def->m_version; }
// There are 20 twips to a pixel: a width of 11000 gives 550.
int root::get_movie_width() const { return static_cast<int>(std::lround(m_def->m_frame_size.width() / 20)); }
int root::get_movie_height() const { return static_cast<int>(std::lround(m_def->m_frame_size.height() / 20)); }
rect root::get_frame_size() const { return m_def->m_frame_size; }
character* root::get_root_movie() { return m_movie.get_ptr(); }

// ---------------------------------------------------------------------------
// player

player::player() = default;
player::~player() = default;

// Checks the file in steps, from opening and size to signature, declared length and unpacking,
// before any tag is read. Each failure is logged and returns null.
root* player::load_file(const char* url)
{
    file_opener_callback opener = get_file_opener_callback();
    if (!opener) {
        log_error("gameswf: no file opener is registered\n");
        return nullptr;
    }
    // The opener's file belongs to this pointer, which closes it on every way out.
    std::unique_ptr<tu_file> file(opener(url ? url : ""));
    if (!file || file->get_error() != tu_file::TU_FILE_NO_ERROR) {
        log_error("gameswf: can't open '%s'\n", url ? url : "");
        return nullptr;
    }
    const int size = file->get_size();
    // The fixed file header alone takes eight bytes, so the reads of bytes 0 to 7 below are within
    // the buffer.
    if (size < 8 || static_cast<size_t>(size) > MAX_MOVIE_BYTES) {
        log_error("gameswf: '%s' is not a movie\n", url);
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file->read_bytes(bytes.data(), size) != size) {
        log_error("gameswf: can't read '%s'\n", url);
        return nullptr;
    }
    file.reset();
    const bool compressed = bytes[0] == 'C';
    // The first letter is F for a plain movie and C for one whose data after the eight-byte header
    // is zlib-packed.
    if ((bytes[0] != 'F' && bytes[0] != 'C') || bytes[1] != 'W' || bytes[2] != 'S') {
        log_error("gameswf: '%s' is not a movie\n", url);
        return nullptr;
    }
    const int version = bytes[3];
    // Little-endian. The top byte is made unsigned before the shift, as shifting it into the sign
    // bit of an int could overflow.
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
    if (length < 8 || length > MAX_MOVIE_BYTES) {
        log_error("gameswf: '%s' gives the bad length %u\n", url, length);
        return nullptr;
    }
    std::vector<uint8_t> body;
    if (compressed) {
        // The declared length is that of the unpacked movie with its header, which is itself not
        // packed, hence length - 8.
        if (!inflate_exact(bytes.data() + 8, bytes.size() - 8, length - 8, body)) {
            log_error("gameswf: can't inflate '%s'\n", url);
            return nullptr;
        }
    } else {
        // A plain file ends at its declared length or at its real end, whichever comes first; a
        // short one still plays as far as its tags go.
        body.assign(bytes.begin() + 8, bytes.begin() + std::min<size_t>(length, bytes.size()));
    }
    smart_ptr<movie_definition> def = new movie_definition();
    if (!def->read(body.data(), body.size(), version)) {
        log_error("gameswf: can't read '%s'\n", url);
        return nullptr;
    }
    return new root(def.get_ptr());
}

}  // namespace gameswf
