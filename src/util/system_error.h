/*
 * Declares the error kinds, the callback type and the single reporter that connects them, with
 * free functions as shortcuts to it. The game registers a callback, and code that meets a failure
 * reports its kind. Asking for the pending error later lets one that came before the registration
 * still arrive.
 */
#pragma once
#include <cstdint>

namespace util {

// Platform-level failures (disc, controller, save memory, server) reported to
// a callback the game registers, or held until the game asks again.
enum SystemErrorKind {
    DISC_NO_DISC = 0,
    DISC_WRONG_DISC,
    DISC_RETRY_ERROR,
    DISC_FATAL_ERROR,
    WIIMOTE_ERROR,
    WIIMOTE_BATTERY_LOW,
    WIIMOTE_CONNECTION_LOST,
    WIIMOTE_SIMPLE_PAIRING,
    WIISAVE_INSUFFICIENT_SPACE,
    WIISAVE_INSUFFICIENT_INODE,
    WIISAVE_DATA_CORRUPT,
    WIISAVE_BANNER_CORRUPT,
    WIISAVE_MEMORY_CORRUPT,
    WIISAVE_ERROR_UNKNOWN,
    WIISAVE_UPDATE,
    WIISAVE_NO_ACCESS,
    WIISAVE_INVALID_ACCESS,
    ONLINE_NO_SERVER,
    // The kinds run from 0 without gaps because they index a table of this size.
    SYSTEM_ERROR_COUNT,
    // Must stay outside the kinds' range, now 0..17, or a real error with this number would read
    // as nothing pending.
    SYSTEM_ERROR_NONE = 19  // nothing pending
};

// userData comes back as it was given at registration, and the returned bool becomes the result of
// Report.
typedef bool (*SystemErrorCallback)(int kind, const char* text, int severity, uint32_t userData);

class SystemError {
public:
    static SystemError& Instance();

    bool Report(int kind);
    static const char* GetName(int kind);
    static int GetSeverity(int kind);
    void SetCallback(SystemErrorCallback callback, uint32_t userData);
    bool ReportPending();
    int GetPending() const { return m_Pending; }

private:
    SystemError() = default;
    SystemError(const SystemError&) = delete;
    SystemError& operator=(const SystemError&) = delete;

    SystemErrorCallback m_Callback = nullptr;
    uint32_t m_UserData = 0;
    // True while Report runs, which stops a callback from re-entering it.
    bool m_Busy = false;
    int m_Pending = SYSTEM_ERROR_NONE;
};

bool ReportSystemError(int kind);
void SetSystemErrorCallback(SystemErrorCallback callback, uint32_t userData);
bool ReportPendingSystemError();

}  // namespace util
