/*
 * Picks the display adapter, derives device flags and a card class from its capabilities, and logs
 * a report on graphics, system and display modes. The order matters: ChooseAdapter sets m_Adapter
 * and m_Caps, ClassifyDevice reads them to fill m_CardClass, m_DisplayModes and the flags, and
 * LogDeviceReport prints what both left behind. All three call through m_pD3D, which must exist
 * first.
 */
#include "graphics/dx8_graphics.h"
#include "util/log.h"
#include "win32/windows.h"

namespace {

// The system metric telling whether a network is present.
const int METRIC_NETWORK = 63;

// bits is set on every path, with 0 for a format not in the list, so callers can compare depths
// without checking the name.
const char* FormatName(D3DFORMAT format, uint32_t& bits)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: bits = 32; return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8: bits = 32; return "D3DFMT_X8R8G8B8";
    case D3DFMT_R5G6B5: bits = 16; return "D3DFMT_R5G6B5";
    case D3DFMT_X1R5G5B5: bits = 16; return "D3DFMT_X1R5G5B5";
    case D3DFMT_A1R5G5B5: bits = 16; return "D3DFMT_A1R5G5B5";
    default: bits = 0; return "D3DFMT_UNKNOWN";
    }
}

uint32_t High32(const LARGE_INTEGER& v) { return static_cast<uint32_t>(static_cast<uint64_t>(v.QuadPart) >> 32); }
uint32_t Low32(const LARGE_INTEGER& v) { return static_cast<uint32_t>(static_cast<uint64_t>(v.QuadPart)); }

// The processor's model name as the system keeps it for the first
// processor; empty when it has none.
std::string ProcessorName()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return std::string();
    // One byte is held back from the size, so the zeroed buffer stays terminated even when the
    // stored string has no terminator. A value too long for it fails the query and yields an empty
    // name.
    char name[256] = {0};
    DWORD size = sizeof(name) - 1;
    DWORD type = 0;
    const bool read = RegQueryValueExA(key, "ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                       &size) == ERROR_SUCCESS &&
                      type == REG_SZ;
    RegCloseKey(key);
    return read ? std::string(name) : std::string();
}

}  // namespace

// For major 3 and 6 the minor is ignored; a pair not listed, such as 5.2, gives the unknown name.
// The suite mask counts only for 5.1, and the report passes 0, so 5.1 is logged as Windows XP.
std::string Dx8Graphics::GetOSName(uint32_t major, uint32_t minor, uint32_t suiteMask)
{
    if (major == 3) return "Windows NT 3.51";
    if (major == 4 && minor == 0) return "Windows 95";
    if (major == 4 && minor == 10) return "Windows 98";
    if (major == 4 && minor == 90) return "Windows Me";
    if (major == 5 && minor == 0) return "Windows 2000";
    if (major == 5 && minor == 1) {
        if (suiteMask == 0x2) return "Windows .NET Enterprise Server";
        if (suiteMask == 0x200) return "Windows XP Home Edition";
        return "Windows XP";
    }
    if (major == 6) return "Windows Vista";
    return "Unknown OS";
}

// Rounds up to a whole 16 MB block before converting: 500 MB spans 31.25 blocks, becomes 32 and
// returns 512. One byte returns 16 and zero returns 0, so free memory may read higher than it is.
uint64_t Dx8Graphics::BytesToMB(uint64_t bytes)
{
    const uint64_t block = 16ull << 20;
    return (bytes + block - 1) / block * block / (1ull << 20);
}

// Appends to m_DisplayModes without clearing it, so one call per format builds a combined list. In
// Direct3D 8 the mode count covers all formats, so the format is filtered here. A mode that can't
// be read is skipped, and with a minimum of 60 one at 59 Hz is left out.
void Dx8Graphics::EnumerateDisplayModes(D3DFORMAT format, uint32_t minWidth, uint32_t minHeight, uint32_t minRefresh)
{
    const UINT count = m_pD3D->GetAdapterModeCount(m_Adapter);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(m_pD3D->EnumAdapterModes(m_Adapter, i, &mode))) continue;
        if (mode.Format != format) continue;
        if (mode.Width < minWidth || mode.Height < minHeight || mode.RefreshRate < minRefresh) continue;
        m_DisplayModes.push_back(mode);
    }
}

// Takes the first adapter that passes the HAL check, or 0 when none does, and reads its
// capabilities into m_Caps. If that fails it tries adapter 1 and returns ADAPTER_FALLBACK; if that
// fails too it shows a message box, which blocks until dismissed, and returns ADAPTER_NONE with
// m_Adapter left at 1.
Dx8Graphics::AdapterChoice Dx8Graphics::ChooseAdapter()
{
    // The adapter list is logged as it is walked: it is what the choice saw.
    const UINT adapters = m_pD3D->GetAdapterCount();
    LOG_MSG(util::MSG_INIT) << "System has " << adapters << " devices";
    int chosen = -1;
    for (UINT i = 0; i < adapters; ++i) {
        D3DADAPTER_IDENTIFIER8 id{};
        m_pD3D->GetAdapterIdentifier(i, 0, &id);
        LOG_MSG(util::MSG_INIT) << " Adapter : " << i;
        LOG_MSG(util::MSG_INIT) << " - Device Name\t\t: " << id.DeviceId;
        LOG_MSG(util::MSG_INIT) << " - Description\t\t: " << id.Description;
        LOG_MSG(util::MSG_INIT) << " - Driver\t\t\t: " << id.Driver;
        LOG_MSG(util::MSG_INIT) << " - Driver Version\t: [" << High32(id.DriverVersion) << ","
                                << Low32(id.DriverVersion) << "]";
        LOG_MSG(util::MSG_INIT) << " - Vendor Info\t\t: [" << id.VendorId << ", " << id.DeviceId;
        if (SUCCEEDED(m_pD3D->CheckDeviceType(i, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, TRUE))) {
            LOG_MSG(util::MSG_INIT) << " - Device supports HAL";
            // Only the first match counts; the loop runs on so that the remaining adapters are
            // logged too.
            if (chosen < 0) chosen = static_cast<int>(i);
        }
    }
    m_Adapter = chosen >= 0 ? chosen : 0;

    HRESULT result = m_pD3D->GetDeviceCaps(m_Adapter, D3DDEVTYPE_HAL, &m_Caps);
    if (SUCCEEDED(result)) return ADAPTER_CHOSEN;
    LOG_MSG(util::MSG_ERROR) << "Unable to retrieve graphics card capabilities";
    LOG_MSG(util::MSG_ERROR) << "DX Error: " << ErrorString(result);
    m_Adapter = 1;
    result = m_pD3D->GetDeviceCaps(m_Adapter, D3DDEVTYPE_HAL, &m_Caps);
    if (SUCCEEDED(result)) return ADAPTER_FALLBACK;
    LOG_MSG(util::MSG_ERROR) << "Can't find a valid adaptor!";
    LOG_MSG(util::MSG_ERROR) << "DX Error: " << ErrorString(result);
    MessageBoxA(nullptr, "There was an error creating the 3D window. Now exiting.", "Unable to create Game Window!",
                MB_OK);
    return ADAPTER_NONE;
}

// Needs m_Caps and m_Adapter from ChooseAdapter. Flags are only ever set to 1 here, so one from an
// earlier call stays set, while the mode list is rebuilt each time.
void Dx8Graphics::ClassifyDevice()
{
    const bool hwtl = (m_Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // Class 0 is a card without hardware transform and lighting, whatever its shaders. Shader
    // versions hold major and minor in the low two bytes, so 0xFFFF0101 is pixel shader 1.1: a
    // card below it is class 1, and one with 1.4 (0xFFFF0104) is class 2.
    if (!hwtl) {
        m_CardClass = 0;
    } else if (m_Caps.PixelShaderVersion < 0xFFFF0101u) {
        m_CardClass = 1;
    } else {
        m_CardClass = 2;
    }

    OSVERSIONINFOA version{};
    // The call fails unless the size is filled in first; the zeroed version then leaves the flag
    // as it was.
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwMajorVersion == 6) m_DeviceFlags[FLAG_OS_MAJOR_6] = 1;

    m_DisplayModes.clear();
    static const D3DFORMAT FORMATS[] = {D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A8R8G8B8,
                                        D3DFMT_X8R8G8B8};
    for (D3DFORMAT format : FORMATS) EnumerateDisplayModes(format, 640, 480, 60);
    bool found32 = false;
    for (const D3DDISPLAYMODE& mode : m_DisplayModes) {
        uint32_t bits = 0;
        FormatName(mode.Format, bits);
        if (bits == 32) found32 = true;
    }
    D3DDISPLAYMODE desktop{};
    m_pD3D->GetAdapterDisplayMode(0, &desktop);
    uint32_t desktopBits = 0;
    FormatName(desktop.Format, desktopBits);
    // Set when no 32-bit mode passed the minimum size and rate, or when the desktop itself runs at
    // 16 bits. A desktop format FormatName doesn't know gives 0 bits and does not set the flag by
    // itself.
    if (!found32 || desktopBits == 16) m_DeviceFlags[FLAG_16BIT_BACKBUFFER] = 1;
    // A largest aspect ratio of 1 allows no width different from the height, so it counts as
    // square-only even without the capability bit.
    if ((m_Caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) || m_Caps.MaxTextureAspectRatio == 1) {
        m_DeviceFlags[FLAG_SQUARE_TEXTURES] = 1;
    }
}

// Turns the log's location display off for the length of the report and on again at the end, so a
// new early return would leave it off.
void Dx8Graphics::LogDeviceReport()
{
    static const char* const CLASS_NAMES[] = {"DX6", "DX7", "DX8"};
    // A class outside 0 to 2 would read past the table, so it is reported as DX6.
    const char* className = m_CardClass >= 0 && m_CardClass <= 2 ? CLASS_NAMES[m_CardClass] : "DX6";
    const bool hwtl = (m_Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    util::Log::Instance().SetShowLocation(false);
    const DWORD tex = m_Caps.TextureCaps;
    const DWORD addr = m_Caps.TextureAddressCaps;
    LOG_MSG(util::MSG_INIT) << "------------------------------------------";
    LOG_MSG(util::MSG_INIT) << "SYSTEM INFORMATION";
    LOG_MSG(util::MSG_INIT) << "------------------------------------------";
    LOG_MSG(util::MSG_INIT) << "Device info";
    LOG_MSG(util::MSG_INIT) << " - supports HW T&L : " << YesNo(hwtl);
    // YesNo takes a bool, so a masked value counts as yes whenever a bit is left.
    LOG_MSG(util::MSG_INIT) << " - supports HW Rasterizing : " << YesNo(m_Caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
    LOG_MSG(util::MSG_INIT) << " - consider graphics card " << className << " class.";
    LOG_MSG(util::MSG_INIT) << "Texture info";
    LOG_MSG(util::MSG_INIT) << " - Max texture size : [" << m_Caps.MaxTextureWidth << "x" << m_Caps.MaxTextureHeight
                            << "]";
    LOG_MSG(util::MSG_INIT) << " - Max texture aspect: " << m_Caps.MaxTextureAspectRatio;
    LOG_MSG(util::MSG_INIT) << " - supports Alpha : " << YesNo(tex & D3DPTEXTURECAPS_ALPHA);
    LOG_MSG(util::MSG_INIT) << " - supports Cubemaps : " << YesNo(tex & D3DPTEXTURECAPS_CUBEMAP);
    LOG_MSG(util::MSG_INIT) << " - supports Cubemaps only Pow2 : " << YesNo(tex & D3DPTEXTURECAPS_CUBEMAP_POW2);
    LOG_MSG(util::MSG_INIT) << " - supports Mipmaps : " << YesNo(tex & D3DPTEXTURECAPS_MIPMAP);
    LOG_MSG(util::MSG_INIT) << " - supports Conditional non-Pow2 : " << YesNo(tex & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    LOG_MSG(util::MSG_INIT) << " - supports Pow2 textures ONLY : " << YesNo(tex & D3DPTEXTURECAPS_POW2);
    LOG_MSG(util::MSG_INIT) << " - supports only square textures : " << YesNo(tex & D3DPTEXTURECAPS_SQUAREONLY);
    LOG_MSG(util::MSG_INIT) << "Texture Adress info";
    LOG_MSG(util::MSG_INIT) << " - supports Clamping : " << YesNo(addr & D3DPTADDRESSCAPS_CLAMP);
    LOG_MSG(util::MSG_INIT) << " - supports Wrapping : " << YesNo(addr & D3DPTADDRESSCAPS_WRAP);
    LOG_MSG(util::MSG_INIT) << "Vertex & Pixel Shaders";

    const uint32_t vs = m_Caps.VertexShaderVersion;
    const uint32_t ps = m_Caps.PixelShaderVersion;
    LOG_MSG(util::MSG_INIT) << (vs < 0xFFFE0101u ? " - No Vertex Shader supported" : " - Vertex Shader 1.1 supported");
    // The tests add up rather than exclude each other: 0xFFFE0300 is above both limits and logs
    // 1.1, 2.0 and 3.0, while 0xFFFE0101 logs 1.1 alone.
    if (vs > 0xFFFE01FFu) LOG_MSG(util::MSG_INIT) << " - Vertex Shader 2.0 supported";
    if (vs > 0xFFFE02FFu) LOG_MSG(util::MSG_INIT) << " - Vertex Shader 3.0 supported";
    LOG_MSG(util::MSG_INIT) << (ps < 0xFFFF0101u ? " - No Pixel Shaders supported" : " - Pixel Shader 1.1 supported");
    static const struct {
        uint32_t version;
        const char* name;
    } PIXEL_SHADERS[] = {{0xFFFF0102u, "1.2"}, {0xFFFF0103u, "1.3"}, {0xFFFF0104u, "1.4"},
                         {0xFFFF0200u, "2.0"}, {0xFFFF0300u, "3.0"}};
    // Also cumulative: 0xFFFF0104 logs 1.2, 1.3 and 1.4 after the 1.1 line and stops short of 2.0.
    for (const auto& shader : PIXEL_SHADERS) {
        if (ps >= shader.version) LOG_MSG(util::MSG_INIT) << " - Pixel Shader " << shader.name << " supported";
    }

    LOG_MSG(util::MSG_INIT) << "Device info";
    LOG_MSG(util::MSG_INIT) << " - supports managed resources : " << YesNo(m_Caps.Caps2 & D3DCAPS2_CANMANAGERESOURCE);
    LOG_MSG(util::MSG_INIT) << " - supports dynamic textures : " << YesNo(m_Caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES);

    D3DADAPTER_IDENTIFIER8 id{};
    if (SUCCEEDED(m_pD3D->GetAdapterIdentifier(m_Adapter, 0, &id))) {
        LOG_MSG(util::MSG_INIT) << "Adapter info";
        LOG_MSG(util::MSG_INIT) << " - Device\t\t: " << id.Description;
        LOG_MSG(util::MSG_INIT) << " - Driver\t\t: " << id.Driver << " [ " << Low32(id.DriverVersion) << ", "
                                << High32(id.DriverVersion) << " ]";
        LOG_MSG(util::MSG_INIT) << " - Vendor ID\t: " << id.VendorId;
        LOG_MSG(util::MSG_INIT) << " - Device ID\t: " << id.DeviceId;
    }

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    MEMORYSTATUSEX memory{};
    // Like the version structure above, this one must carry its own size or the call fails and the
    // memory figures read 0.
    memory.dwLength = sizeof(memory);
    GlobalMemoryStatusEx(&memory);
    LOG_MSG(util::MSG_INIT) << "System Info";
    LOG_MSG(util::MSG_INIT) << " - CPU Count  : " << system.dwNumberOfProcessors;
    // The type is the processor family's number; the model name beside it
    // says which processor the machine has.
    const std::string processor = ProcessorName();
    LOG_MSG(util::MSG_INIT) << " - CPU Type   : " << system.dwProcessorType
                            << (processor.empty() ? std::string() : " (" + processor + ")");
    LOG_MSG(util::MSG_INIT) << " - OS Version : " << GetOSName(version.dwMajorVersion, version.dwMinorVersion, 0);
    // Only the lowest bit of this metric is defined, hence the mask.
    LOG_MSG(util::MSG_INIT) << " - Network Enabled : " << YesNo(GetSystemMetrics(METRIC_NETWORK) & 1);
    LOG_MSG(util::MSG_INIT) << " - Total Physical RAM\t\t: " << BytesToMB(memory.ullTotalPhys) << " MB";
    LOG_MSG(util::MSG_INIT) << " - Free Physical RAM\t\t: " << BytesToMB(memory.ullAvailPhys) << " MB";
    LOG_MSG(util::MSG_INIT) << " - Total Pagefile\t\t\t: " << BytesToMB(memory.ullTotalPageFile) << " MB";
    LOG_MSG(util::MSG_INIT) << " - Available Pagefile\t\t: " << BytesToMB(memory.ullAvailPageFile) << " MB";
    LOG_MSG(util::MSG_INIT) << " - Total Virtual RAM\t\t: " << BytesToMB(memory.ullTotalVirtual) << " MB";
    LOG_MSG(util::MSG_INIT) << " - Available Virtual RAM\t: " << BytesToMB(memory.ullAvailVirtual) << " MB";
    LOG_MSG(util::MSG_INIT) << "Viable Display Modes";

    // Prints the list ClassifyDevice filtered, grouped by format, with lines like [1024 x 768 x
    // 32] @ 60(D3DFMT_X8R8G8B8).
    for (const D3DDISPLAYMODE& mode : m_DisplayModes) {
        uint32_t bits = 0;
        const char* name = FormatName(mode.Format, bits);
        LOG_MSG(util::MSG_INIT) << " - [" << mode.Width << " x " << mode.Height << " x " << bits << "] @ "
                                << mode.RefreshRate << "(" << name << ")";
    }
    util::Log::Instance().SetShowLocation(true);
}
