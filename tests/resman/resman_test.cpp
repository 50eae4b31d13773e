/*
 * Checks how the resource manager finds, makes, keeps, releases and reloads resources, and what it
 * logs when it cannot. The tests write small files into the current folder and ask for them by
 * name; the extension picks MakeText or MakeNothing, and TextResource exposes its state and
 * content. Log lines go through Capture into g_Lines, which SetUp empties before each ResManTest
 * test. The manager outlives the tests, so each uses file names of its own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resman/resman.h"
#include "util/log.h"

namespace {

std::vector<std::string> g_Lines;
// Copies the text into a string, so the line stays valid after the logger's call ends.
void Capture(const char* text) { g_Lines.push_back(text); }

int CountLines(const std::string& piece)
{
    int count = 0;
    for (const auto& line : g_Lines)
        if (line.find(piece) != std::string::npos) ++count;
    return count;
}

void WriteFile(const std::string& name, const std::string& bytes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A resource whose "device object" is the text of its file, so every
// transition can be watched from outside.
class TextResource : public res::ResourceFile {
public:
    TextResource() { ++s_Made; }
    // A released resource has no content left, so it goes through Load to read its file again.
    // Otherwise only STATE_LOADED does any work: a further call on a ready resource changes
    // nothing but the counter.
    void Restore() override
    {
        ++m_Restores;
        if (m_State == STATE_RELEASED) {
            Load();
            return;
        }
        if (m_State != STATE_LOADED) return;
        // Must come before Free, which gives up the bytes copied here.
        m_Object.assign(m_FileBuffer.GetText(), m_FileBuffer.GetSize());
        m_FileBuffer.Free();
        m_State = STATE_READY;
    }
    void Release() override
    {
        ++m_Releases;
        m_Object.clear();
        m_State = STATE_RELEASED;
    }
    bool GetMemoryUsage(MemoryUsage& usage) const override
    {
        // Counts each byte of the file as a kilobyte: "aa" gives 2048 bytes and a picture of 2 by
        // 2.
        usage.total = static_cast<uint32_t>(m_Object.size()) * 1024;
        usage.uncompressed = usage.total;
        usage.width = usage.height = static_cast<uint32_t>(m_Object.size());
        return true;
    }
    void SetType(uint32_t type) { m_ResourceType = type; }

    std::string m_Object;
    int m_Restores = 0;
    int m_Releases = 0;
    static int s_Made;
};
int TextResource::s_Made = 0;

res::ResourceFile* MakeText() { return new TextResource; }
res::ResourceFile* MakeNothing() { return nullptr; }

// These rows run once a process: ResMan keeps every resource it made, by
// the name first asked for, as long as the process lives, and no call drops
// one, so a repeated run (--gtest_repeat) finds the first run's resources,
// released, under its names.
class ResManTest : public ::testing::Test {
protected:
    // Runs once for each suite on this fixture, so ResManFailure registers both extensions again.
    // Capture is not set at that point, so those log lines do not disturb the counts.
    static void SetUpTestSuite()
    {
        res::ResMan::Instance().RegisterExtension(MakeText, "txr");
        res::ResMan::Instance().RegisterExtension(MakeNothing, "nil");
    }
    void SetUp() override
    {
        g_Lines.clear();
        util::Log::Instance().SetCallback(Capture);
    }
    void TearDown() override { util::Log::Instance().SetCallback(nullptr); }
};

TEST_F(ResManTest, NamesDifferingInCaseShareOneResourceStoredInLowerCase)
{
    WriteFile("Shared.TXR", "abc");
    res::ResMan& manager = res::ResMan::Instance();
    auto* first = static_cast<TextResource*>(manager.GetResource("Shared.TXR"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "shared.txr");
    EXPECT_EQ(first->GetExtension(), "txr");
    EXPECT_EQ(first->GetState(), res::ResourceFile::STATE_READY);
    EXPECT_EQ(first->m_Object, "abc");
    // Taken after the first request, so an unchanged count shows that the other spellings made no
    // second object.
    const int made = TextResource::s_Made;
    EXPECT_EQ(manager.GetResource("shared.txr"), first);
    EXPECT_EQ(manager.GetResource("SHARED.txr"), first);
    EXPECT_EQ(TextResource::s_Made, made);
    EXPECT_TRUE(manager.HasResource("sHaReD.TxR"));
}

TEST_F(ResManTest, LowerCasedNameFindsMixedCaseFileOnDisk)
{
    // Where file names are case-sensitive, the lower-case name matches no file exactly, so the
    // manager has to search without regard to case.
    WriteFile("OnDisk_Mixed.TXR", "xyz");
    auto* resource = static_cast<TextResource*>(res::ResMan::Instance().GetResource("ondisk_mixed.txr"));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->m_Object, "xyz");
}

TEST_F(ResManTest, ReleaseThenReloadAndBindReadTheFileAgain)
{
    WriteFile("cycle.txr", "one");
    res::ResMan& manager = res::ResMan::Instance();
    auto* resource = static_cast<TextResource*>(manager.GetResource("cycle.txr"));
    ASSERT_NE(resource, nullptr);

    // The object itself stays alive and only its content goes, so the pointer can still be used
    // below.
    manager.ReleaseResource("CYCLE.TXR");
    EXPECT_EQ(resource->GetState(), res::ResourceFile::STATE_RELEASED);
    EXPECT_TRUE(resource->m_Object.empty());

    // The file changed while released: restoring reads it again.
    WriteFile("cycle.txr", "two");
    manager.ReloadAll();
    EXPECT_EQ(resource->GetState(), res::ResourceFile::STATE_READY);
    EXPECT_EQ(resource->m_Object, "two");

    resource->Reload();
    EXPECT_EQ(resource->GetState(), res::ResourceFile::STATE_READY);
    EXPECT_EQ(resource->m_Object, "two");

    manager.ReleaseTextures();  // type 2: untouched
    EXPECT_EQ(resource->GetState(), res::ResourceFile::STATE_READY);
    manager.ReleaseResource("not-kept.txr");  // nothing happens
}

struct FailCase {
    const char* name;
    const char* line;
};
class ResManFailure : public ResManTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ResManFailure, GivesNullAndLogsEveryTime)
{
    res::ResMan& manager = res::ResMan::Instance();
    // Asking twice shows that a failure is not remembered: the second attempt logs again, and no
    // half-made resource is kept.
    const int kept = manager.GetResourceCount();
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(manager.GetResource(GetParam().name), nullptr);
    EXPECT_EQ(CountLines(GetParam().line), 2);
    EXPECT_EQ(manager.GetResourceCount(), kept);
}

// The rows fail at successive steps: no name, no creator, a creator that returns null, no file on
// disk. A name without a dot counts whole as its extension, so "nodot" is looked up as one and
// finds no creator.
INSTANTIATE_TEST_SUITE_P(
    Names, ResManFailure,
    ::testing::Values(FailCase{"", "Unable to find resource "},
                      FailCase{"nodot", "Unable to find loader function for resource nodot"},
                      FailCase{"thing.unknown", "Unable to find loader function for resource thing.unknown"},
                      FailCase{"thing.nil", "Unable to find create resource thing.nil"},
                      FailCase{"missing.txr", "Error loading resource missing.txr"}));

TEST_F(ResManTest, EmptyFileFailsAndIsNotKept)
{
    // The file exists, so the failure comes with another message than that of missing.txr.
    WriteFile("empty.txr", "");
    EXPECT_EQ(res::ResMan::Instance().GetResource("empty.txr"), nullptr);
    EXPECT_EQ(CountLines("Unable to load surface empty.txr"), 1);
    EXPECT_FALSE(res::ResMan::Instance().HasResource("empty.txr"));
}

TEST_F(ResManTest, ExtensionRulesAndDoubleRegistration)
{
    // The last dot counts, not the one in the folder name, and the letter case is kept. Looking up
    // a creator ignores case, so "TXR" below collides with "txr".
    EXPECT_EQ(res::ResMan::GetExtension("a/b.c/name.TGA"), "TGA");
    EXPECT_EQ(res::ResMan::GetExtension("plain"), "plain");
    EXPECT_EQ(res::ResMan::GetExtension("dot."), "");
    res::ResMan& manager = res::ResMan::Instance();
    EXPECT_NE(manager.GetCreator("x.TXR"), nullptr);
    manager.RegisterExtension(MakeText, "TXR");
    EXPECT_EQ(CountLines("Double register extension TXR in resource manager"), 1);
}

TEST_F(ResManTest, MemoryReportCountsReadyTexturesOnly)
{
    WriteFile("mem_a.txr", "aa");
    WriteFile("mem_b.txr", "bbbb");
    WriteFile("mem_c.txr", "c");
    res::ResMan& manager = res::ResMan::Instance();
    // Release every earlier resource so only these take part.
    manager.ReleaseAll();
    auto* a = static_cast<TextResource*>(manager.GetResource("mem_a.txr"));
    auto* b = static_cast<TextResource*>(manager.GetResource("mem_b.txr"));
    auto* c = static_cast<TextResource*>(manager.GetResource("mem_c.txr"));
    ASSERT_TRUE(a && b && c);
    a->SetType(res::ResourceFile::TYPE_TEXTURE);
    b->SetType(res::ResourceFile::TYPE_TEXTURE);
    // c stays a plain file.
    uint32_t count, total, compressed, uncompressed, other;
    manager.MemoryReport(count, total, compressed, uncompressed, other, true);
    EXPECT_EQ(count, 2u);
    // The total is in bytes: 2 + 4 letters at 1024 each. The uncompressed figure is in kilobytes,
    // so the same memory reads 6.
    EXPECT_EQ(total, 6u * 1024);
    EXPECT_EQ(uncompressed, 6u);
    EXPECT_EQ(compressed, 0u);
    const int small = CountLines("IMG mem_a.txr[2x2], 2kb");
    EXPECT_EQ(small, 1);
    EXPECT_EQ(CountLines("IMG mem_b.txr[4x4], 4kb"), 1);

    // A released texture drops out of the report, which leaves the 2 kilobytes of mem_a.txr.
    b->Release();
    manager.MemoryReport(count, total, compressed, uncompressed, other, false);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(total, 2u * 1024);
}

TEST(ResourceFileTest, LoadFromMemoryCopiesTheBytes)
{
    TextResource resource;
    char bytes[] = "memory";
    // Six bytes, without the closing zero. The source is changed afterwards, so a resource that
    // kept the pointer would give "Xemory".
    resource.LoadFromMemory(bytes, 6);
    bytes[0] = 'X';
    EXPECT_EQ(resource.GetName(), "FROM_MEMORY");
    EXPECT_EQ(resource.GetPath(), "MEMORY");
    EXPECT_EQ(resource.GetState(), res::ResourceFile::STATE_LOADED);
    // Loading from memory stops at STATE_LOADED, so the object is made by this call.
    resource.Restore();
    EXPECT_EQ(resource.m_Object, "memory");
}

}  // namespace
