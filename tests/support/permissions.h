#pragma once
// Root reads and writes any file whatever its mode; a player's process
// meets the modes. These give up, for this process, the rights that read,
// write and search past them (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH), so
// a test run as root meets an unreadable file or a read-only folder as a
// player does.
namespace scratch {

// Drops the rights for good (for a child process): true when it holds
// neither of them after.
bool DropPermissionOverride();

// Drops them while it lives and gives them back at the end of the scope.
class NoPermissionOverride {
public:
    NoPermissionOverride();
    ~NoPermissionOverride();
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

    // False when the rights could not be dropped.
    bool Dropped() const { return m_Dropped; }

private:
    bool m_Dropped = false;
};

}  // namespace scratch
