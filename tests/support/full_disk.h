#pragma once
// A full disk as one process meets it: while a FullDisk lives, no file of
// this process (nor of a program it starts) grows past the given size. A
// write beyond it fails as a write to a full file system does, and the
// signal the system would send for it is ignored meanwhile; the previous
// limit and signal handling come back at the end of the scope.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace scratch {

class FullDisk {
public:
    explicit FullDisk(uint64_t bytes)
    {
        m_Active = ::getrlimit(RLIMIT_FSIZE, &m_Old) == 0;
        struct rlimit limited = m_Old;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_Active = m_Active && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        EXPECT_TRUE(m_Active) << "cannot limit the size of files";
    }
    ~FullDisk()
    {
        if (m_Active) ::setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    struct rlimit m_Old;
    void (*m_OldHandler)(int) = SIG_DFL;
    bool m_Active = false;
};

}  // namespace scratch
