/*
 * Runs a Lua data file in a state made for it alone, lends its table to the caller's reader and
 * destroys the state on every path. The table is valid only during that call, so the reader must
 * copy out what it keeps.
 */
#include "audio/table_file.h"

#include "script/scripthelper.h"
#include "util/log.h"

namespace audio {

bool ReadTableFile(const std::string& file, const TableFile& kind,
                   const std::function<void(const LuaPlus::LuaObject&)>& read)
{
    LuaPlus::LuaState* state = script::CreateState();
    // This text is reported only when no state could be made; otherwise a failed load gives the
    // reason.
    std::string error = "no Lua state to run it in";
    if (!state || !script::LoadScriptFile(state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load " << kind.what << " " << file << "!";
        script::ReportPresentFileFault(file, "did not load: " + error, kind.instead);
        if (state) LuaPlus::LuaState::Destroy(state);
        return false;
    }
    bool readWhole = false;
    {
        // The Lua values go before their state does.
        const LuaPlus::LuaObject table = script::GetGlobal(state, kind.table);
        if (table.IsTable()) {
            read(table);
            // Asked after the reads, whose faults it reports, and while the state still exists.
            readWhole = script::ReportReadFaults(state, file, kind.instead);
        } else {
            const std::string fault = script::DescribeNoTable(state, kind.table);
            LOG_MSG(util::MSG_ERROR) << "Unable to load " << kind.what << " " << file << "! It holds no table "
                                     << kind.table;
            script::ReportFileFault(file, fault, kind.instead);
        }
    }
    LuaPlus::LuaState::Destroy(state);
    return readWhole;
}

}  // namespace audio
