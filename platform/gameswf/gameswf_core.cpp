/*
 * Holds the hooks through which the player reaches its host: file opening, fscommands, logging,
 * drawing and sound. Each hook is one pointer in static storage, replaced by its register or set
 * function, with null meaning none. Both logging functions meet in Log, which formats the text and
 * tells errors from plain messages by a flag.
 */
#include <cstdarg>
#include <cstdio>

#include "gameswf/swf_movie.h"

namespace gameswf {

namespace {
file_opener_callback s_opener = nullptr;
fscommand_callback s_fscommand = nullptr;
log_callback s_log = nullptr;
render_handler* s_render = nullptr;
sound_handler* s_sound = nullptr;
unsigned s_sound_generation = 0;

void Log(bool error, const char* format, va_list args)
{
    if (!s_log) return;
    // vsnprintf cuts longer text to 1023 characters and still ends it with a zero.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    s_log(error, text);
}
}  // namespace

void register_file_opener_callback(file_opener_callback handler) { s_opener = handler; }
void register_fscommand_callback(fscommand_callback handler) { s_fscommand = handler; }
void register_log_callback(log_callback handler) { s_log = handler; }
file_opener_callback get_file_opener_callback() { return s_opener; }
fscommand_callback get_fscommand_callback() { return s_fscommand; }

void set_render_handler(render_handler* handler) { s_render = handler; }
render_handler* get_render_handler() { return s_render; }

void set_sound_handler(sound_handler* handler)
{
    s_sound = handler;
    // Counts even when the same pointer is set again, so a new handler living at an old address
    // can still be told from the one that made a movie's sounds.
    ++s_sound_generation;
}
sound_handler* get_sound_handler() { return s_sound; }
unsigned sound_handler_generation() { return s_sound_generation; }

void log_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(true, format, args);
    va_end(args);
}

void log_msg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(false, format, args);
    va_end(args);
}

}  // namespace gameswf
