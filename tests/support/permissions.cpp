#include "support/permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace scratch {

namespace {

// Sets the two rights in the process's effective set; they stay permitted,
// so they can be taken back.
bool SetPermissionOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (cap % 32);
        if (on)
            caps[cap / 32].effective |= caps[cap / 32].permitted & bit;
        else
            caps[cap / 32].effective &= ~bit;
    }
    return ::syscall(SYS_capset, &header, caps) == 0;
}

}  // namespace

bool DropPermissionOverride() { return SetPermissionOverride(false); }

NoPermissionOverride::NoPermissionOverride() : m_Dropped(SetPermissionOverride(false)) {}

NoPermissionOverride::~NoPermissionOverride()
{
    if (m_Dropped) SetPermissionOverride(true);
}

}  // namespace scratch
