// The permissions of the files the engine's savers replace: a writer puts a
// new file in place of the old one, and the new file keeps the old one's
// mode. Three kinds of writer through their own calls: the save store, an
// archive save and a panel save.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "rms_fixture.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "vfs/archive.h"

namespace rmstest {
namespace {

struct Writer {
    const char* name;
    std::string path;
    std::function<bool()> write;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

class FileModes : public RmsTest {
protected:
    void SetUp() override
    {
        RmsTest::SetUp();
        m_OldMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_OldMask);
        RmsTest::TearDown();
    }
    mode_t m_OldMask = 0;
};

// A new file gets the usual mode under the umask; a file of mode 600 or 640
// is 600 or 640 after it was written again; a link at the name is replaced
// by a file of the usual mode and what it names keeps its own.
TEST_F(FileModes, AReplacedFileKeepsItsMode)
{
    RecordingRMS* store = new RecordingRMS;
    m_pApp->Adopt(store)->Load();
    ASSERT_TRUE(store->AddProfile("Anna", "english", "york"));

    WriteBytes(m_Dir + "/entry.txt", Bytes(100, 'e'));
    vfs::Archive archive;
    ASSERT_TRUE(archive.AddFile(m_Dir + "/entry.txt"));

    ui::UIWidget panel(nullptr, "Panel");

    const std::vector<Writer> writers = {
        {"save", SavePath(),
         [store] {
             store->Save();
             return store->m_Errors.empty();
         }},
        {"archive", m_Dir + "/data.pak", [&] { return archive.SaveArchive(m_Dir + "/data.pak"); }},
        {"panel", m_Dir + "/panel.ui", [&] { return ui::GetUIMan().SavePanel(&panel, m_Dir + "/panel.ui"); }},
    };
    const std::string outside = m_Dir + "/outside.txt";
    WriteBytes(outside, Bytes{'k', 'e', 'e', 'p'});
    ASSERT_EQ(::chmod(outside.c_str(), 0600), 0);
    for (const Writer& w : writers) {
        ::unlink(w.path.c_str());
        ASSERT_TRUE(w.write()) << w.name;
        EXPECT_EQ(ModeOf(w.path), 0644u) << w.name << ": a new file";
        for (mode_t mode : {0600u, 0640u}) {
            ASSERT_EQ(::chmod(w.path.c_str(), mode), 0);
            ASSERT_TRUE(w.write()) << w.name;
            EXPECT_EQ(ModeOf(w.path), mode) << w.name << ": a file of mode " << std::oct << mode;
        }
        ::unlink(w.path.c_str());
        ASSERT_EQ(::symlink(outside.c_str(), w.path.c_str()), 0);
        ASSERT_TRUE(w.write()) << w.name;
        EXPECT_EQ(ModeOf(w.path), 0644u) << w.name << ": a link replaced";
        EXPECT_EQ(ModeOf(outside), 0600u) << w.name;
        EXPECT_EQ(ReadBytes(outside), (Bytes{'k', 'e', 'e', 'p'})) << w.name;
    }
}

}  // namespace
}  // namespace rmstest
