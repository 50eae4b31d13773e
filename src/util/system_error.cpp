/*
 * Logs a platform failure by number and name, then hands it to the registered callback or, while
 * there is none, holds it as pending. ReportPending sends the held error through Report again, so
 * it can reach a callback registered later. Only one error is held, and a newer one replaces it.
 * The free functions at the end forward to the one shared reporter.
 */
#include "util/system_error.h"

#include "util/log.h"

namespace util {

namespace {
struct KindInfo {
    const char* name;
    int severity;
};
// Indexed by SystemErrorKind, so the rows must keep the order of the enum: kind 4 reads
// WIIMOTE_ERROR with severity 0. A row left out at the end would have a null name.
const KindInfo KINDS[SYSTEM_ERROR_COUNT] = {
    {"DISC_NO_DISC", 2},
    {"DISC_WRONG_DISC", 2},
    {"DISC_RETRY_ERROR", 2},
    {"DISC_FATAL_ERROR", 3},
    {"WIIMOTE_ERROR", 0},
    {"WIIMOTE_BATTERY_LOW", 0},
    {"WIIMOTE_CONNECTION_LOST", 0},
    {"WIIMOTE_SIMPLE_PAIRING", 0},
    {"WIISAVE_INSUFFICIENT_SPACE", 1},
    {"WIISAVE_INSUFFICIENT_INODE", 1},
    {"WIISAVE_DATA_CORRUPT", 1},
    {"WIISAVE_BANNER_CORRUPT", 1},
    {"WIISAVE_MEMORY_CORRUPT", 4},
    {"WIISAVE_ERROR_UNKNOWN", 3},
    {"WIISAVE_UPDATE", 0},
    {"WIISAVE_NO_ACCESS", 0},
    {"WIISAVE_INVALID_ACCESS", 0},
    {"ONLINE_NO_SERVER", 0},
};
bool Known(int kind) { return kind >= 0 && kind < SYSTEM_ERROR_COUNT; }
}  // namespace

SystemError& SystemError::Instance()
{
    static SystemError reporter;
    return reporter;
}

const char* SystemError::GetName(int kind) { return Known(kind) ? KINDS[kind].name : "unknown"; }

int SystemError::GetSeverity(int kind) { return Known(kind) ? KINDS[kind].severity : 0; }

// A held error is not delivered here; it waits for the next ReportPending.
void SystemError::SetCallback(SystemErrorCallback callback, uint32_t userData)
{
    m_Callback = callback;
    m_UserData = userData;
}

bool SystemError::Report(int kind)
{
    // A report made from inside the callback is dropped.
    if (m_Busy) return true;
    m_Busy = true;
    // This answer stands when no callback is set; otherwise the callback's own answer replaces it.
    bool result = true;
    // The message closes with this statement, so its log line is finished before the callback
    // runs.
    LOG_MSG(MSG_FATAL) << "Error encountered : (" << kind << ") " << GetName(kind);
    if (m_Callback)
        result = m_Callback(kind, GetName(kind), GetSeverity(kind), m_UserData);
    else
        m_Pending = kind;
    m_Busy = false;
    return result;
}

bool SystemError::ReportPending()
{
    if (m_Pending == SYSTEM_ERROR_NONE) return true;
    const int kind = m_Pending;
    // Once a callback has been handed the error it is no longer pending;
    // otherwise the game would be told again in every frame.
    if (m_Callback) m_Pending = SYSTEM_ERROR_NONE;
    // With no callback set, this logs the error once more and leaves it pending.
    Report(kind);
    return true;
}

bool ReportSystemError(int kind) { return SystemError::Instance().Report(kind); }

void SetSystemErrorCallback(SystemErrorCallback callback, uint32_t userData)
{
    SystemError::Instance().SetCallback(callback, userData);
}

bool ReportPendingSystemError() { return SystemError::Instance().ReportPending(); }

}  // namespace util
