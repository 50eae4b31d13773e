// The test programs' main. Every test runs in a fresh folder of its own under
// the build tree, so whatever a test writes by a relative name lands there:
// never in the folder the program was started from, never in the source tree,
// and never in a folder another test reads. A failed test's folder is kept
// for a look; a passed one's is removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ScratchFolders : public ::testing::EmptyTestEventListener {
public:
    explicit ScratchFolders(fs::path root) : m_Root(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        for (char& c : name)
            if (c == '/') c = '_';
        m_Folder = m_Root / name;
        std::error_code error;
        fs::remove_all(m_Folder, error);
        fs::create_directories(m_Folder, error);
        if (!error) fs::current_path(m_Folder, error);
        if (error) ADD_FAILURE() << "cannot enter the scratch folder " << m_Folder << ": " << error.message();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        std::error_code error;
        fs::current_path(m_Root, error);
        if (info.result()->Passed()) fs::remove_all(m_Folder, error);
    }

private:
    fs::path m_Root;
    fs::path m_Folder;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // One folder per program: ctest runs programs side by side.
    const fs::path root = fs::path(TARVIK_SCRATCH_ROOT) / fs::path(argc > 0 ? argv[0] : "tests").filename();
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root, error);
    fs::current_path(root, error);
    if (error) {
        std::fprintf(stderr, "cannot make the scratch folder %s: %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolders(root));
    return RUN_ALL_TESTS();
}
