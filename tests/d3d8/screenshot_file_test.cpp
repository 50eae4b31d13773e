// Pictures saved as BMP files: never written through a link, and never lost
// to a write that fails.
#include <filesystem>
#include <string>
#include <vector>

#include "d3d8/d3dx8.h"
#include "support/full_disk.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Saves a small surface as a BMP into a scratch directory and then looks at what the directory
// holds. Each test gets its own device and an 8 x 4 surface of one colour, prepares the target
// name, calls Save, and compares file contents and the number of entries. That count is what
// reveals a temporary file left behind.
class ScreenshotFile : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        ASSERT_EQ(m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_pDevice),
                  D3D_OK);
        ASSERT_EQ(m_pDevice->CreateImageSurface(8, 4, D3DFMT_A8R8G8B8, &m_pSurface), D3D_OK);
        ASSERT_TRUE(m_pSurface->WriteARGB(std::vector<uint32_t>(32, 0xFF336699)));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, so later pointers may still be null.
        // The order is the reverse of creation.
        if (m_pSurface) m_pSurface->Release();
        if (m_pDevice) m_pDevice->Release();
        if (m_pD3D) m_pD3D->Release();
        scratch::Test::TearDown();
    }
    HRESULT Save(const std::string& name)
    {
        return D3DXSaveSurfaceToFileA(Path(name).c_str(), D3DXIFF_BMP, m_pSurface, nullptr, nullptr);
    }
    int Entries() const
    {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(m_Dir)) {
            (void)entry;
            ++n;
        }
        return n;
    }

    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
    IDirect3DSurface8* m_pSurface = nullptr;
};

TEST_F(ScreenshotFile, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    const std::vector<uint8_t> outside = {'k', 'e', 'e', 'p'};
    WriteBytes(Path("outside.txt"), outside);
    // The target is relative and is resolved from the link's own directory, so it names the file
    // written just above.
    fs::create_symlink("outside.txt", Path("shot.bmp"));
    ASSERT_EQ(Save("shot.bmp"), D3D_OK);
    EXPECT_EQ(ReadBytes(Path("outside.txt")), outside);
    EXPECT_FALSE(fs::is_symlink(Path("shot.bmp")));
    const std::vector<uint8_t> picture = ReadBytes(Path("shot.bmp"));
    // 54 header bytes plus 8 * 4 pixels of 3 bytes make 150, the least a full 24-bit picture can
    // take.
    ASSERT_GE(picture.size(), 54u + 8u * 4u * 3u);
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    // Only outside.txt and shot.bmp may remain.
    EXPECT_EQ(Entries(), 2);
}

TEST_F(ScreenshotFile, AWriteThatFailsKeepsThePreviousPicture)
{
    const std::vector<uint8_t> previous = {'B', 'M', 'o', 'l', 'd'};
    WriteBytes(Path("shot.bmp"), previous);
    HRESULT result;
    {
        // The file system takes no byte past the 40th of a file.
        scratch::FullDisk full(40);
        // The limit of 40 bytes lies inside the 54 header bytes, so the save cannot complete. The
        // block ends the limit before the checks read the directory.
        result = Save("shot.bmp");
    }
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(ReadBytes(Path("shot.bmp")), previous);
    EXPECT_EQ(Entries(), 1) << "no temporary file is left";
}

}  // namespace
