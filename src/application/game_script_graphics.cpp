// The script functions that reach the graphics device.
#include "application/game_script.h"
#include "graphics/graphics_util.h"
#include "util/log.h"

namespace script {

void ToggleFilter()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics) {
        LOG_MSG(util::MSG_ERROR) << "ToggleFilter: no graphics device";
        return;
    }
    graphics->SetBilinearFilter(!graphics->GetBilinearFilter());
}

}  // namespace script
