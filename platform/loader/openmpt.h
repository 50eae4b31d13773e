#pragma once
// libopenmpt: the tracker-module player of the audio layer.
#include <libopenmpt/libopenmpt.h>

#include "loader/library.h"

#define TARVIK_OPENMPT_FUNCTIONS(X) \
    X(openmpt_error_func_ignore) \
    X(openmpt_log_func_silent) \
    X(openmpt_module_create_from_memory2) \
    X(openmpt_module_ctl_set_floatingpoint) \
    X(openmpt_module_destroy) \
    X(openmpt_module_read_interleaved_float_stereo) \
    X(openmpt_module_set_position_seconds) \
    X(openmpt_module_set_render_param) \
    X(openmpt_module_set_repeat_count)

namespace loader {

struct OpenMptApi {
    bool loaded = false;
    TARVIK_OPENMPT_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the library opened on the first call (from any thread).
const OpenMptApi& OpenMpt();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool OpenMptAvailable() { return OpenMpt().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
#define openmpt_error_func_ignore (::loader::OpenMpt().openmpt_error_func_ignore)
#define openmpt_log_func_silent (::loader::OpenMpt().openmpt_log_func_silent)
#define openmpt_module_create_from_memory2 (::loader::OpenMpt().openmpt_module_create_from_memory2)
#define openmpt_module_ctl_set_floatingpoint (::loader::OpenMpt().openmpt_module_ctl_set_floatingpoint)
#define openmpt_module_destroy (::loader::OpenMpt().openmpt_module_destroy)
#define openmpt_module_read_interleaved_float_stereo (::loader::OpenMpt().openmpt_module_read_interleaved_float_stereo)
#define openmpt_module_set_position_seconds (::loader::OpenMpt().openmpt_module_set_position_seconds)
#define openmpt_module_set_render_param (::loader::OpenMpt().openmpt_module_set_render_param)
#define openmpt_module_set_repeat_count (::loader::OpenMpt().openmpt_module_set_repeat_count)
#endif
