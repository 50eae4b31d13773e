/*
 * Keeps the capability profile that the Direct3D 8 layer presents as its graphics adapter. One
 * static object holds the current profile; it starts as the built-in default and is replaced whole
 * by SetProfile, ResetProfile or LoadProfile. AdapterMode and AdapterModes answer from the profile
 * only when it claims its own desktop or mode list, and otherwise ask the win32 display functions.
 * LoadProfile reads a text file of overrides on top of the default.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "d3d8/testing.h"
#include "d3d8/debug_line.h"
#include "win32/display.h"

namespace d3d8 {

namespace {

// Builds a fresh profile by value, so the current profile and the pristine default are separate
// objects and changing the first cannot spoil the second.
CapabilityProfile MakeDefault()
{
    CapabilityProfile p;
    p.adapterCount = 1;
    p.description = "Tarvik GL Adapter";
    p.driver = "tarvik_gl.dll";
    p.deviceName = "\\\\.\\DISPLAY1";
    p.vendorId = 0x10DE;
    p.deviceId = 0x0200;
    p.driverVersionHigh = 0x00060000;
    p.driverVersionLow = 0x000E0A3D;
    // A reference into p, so the assignments below fill the profile itself.
    D3DCAPS8& c = p.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP |
                    D3DPTEXTURECAPS_CUBEMAP_POW2;
    c.TextureFilterCaps = 0x03030300;
    c.TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
    c.AlphaCmpCaps = c.ZCmpCaps = 0xFF;
    c.MaxTextureWidth = c.MaxTextureHeight = 4096;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 2;
    c.MaxVertexW = 1e10f;
    c.StencilCaps = 0xFF;
    c.FVFCaps = 8;
    c.TextureOpCaps = 0x03FFFFFF;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 4;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(1, 1);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(1, 1);
    c.MaxPixelShaderValue = 1.0f;
    p.desktop = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720},
                             {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};
    // Gives 2 formats x 8 sizes x 2 rates = 32 modes, with the 16-bit ones first. Index 0 is
    // 640x480 at 60 Hz in R5G6B5, index 1 the same at 75 Hz, and index 16 starts over at 640x480
    // in X8R8G8B8. AdapterModes returns this list only if ownModes is set.
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
        for (auto& s : sizes)
            for (UINT rate : {60u, 75u}) p.modes.push_back({s[0], s[1], rate, f});
    p.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                        D3DFMT_A4R4G4B4, D3DFMT_A8,       D3DFMT_L8,     D3DFMT_A8L8,     D3DFMT_DXT1,
                        D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,   D3DFMT_DXT5};
    p.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    return p;
}

CapabilityProfile& Current()
{
    // Setting a profile assigns into this one object, so a reference obtained earlier from
    // CurrentProfile shows the new values.
    static CapabilityProfile p = MakeDefault();
    return p;
}

// Base 0 lets the prefix choose: "0x10" is 16, "10" is 10, and a leading zero means octal, so
// "010" is 8. Text that does not start with a number makes stoul throw, which LoadProfile catches.
DWORD ParseNumber(const std::string& s) { return static_cast<DWORD>(std::stoul(s, nullptr, 0)); }

}  // namespace

namespace {
D3DDISPLAYMODE FromDisplay(const win32::DisplayMode& m)
{
    // Any depth other than 16 bits is reported as X8R8G8B8.
    return {m.width, m.height, m.frequency, m.bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
}
}  // namespace

D3DDISPLAYMODE AdapterMode()
{
    if (Current().ownDesktop) return Current().desktop;
    return FromDisplay(win32::GetCurrentMode());
}

std::vector<D3DDISPLAYMODE> AdapterModes()
{
    if (Current().ownModes) return Current().modes;
    std::vector<D3DDISPLAYMODE> modes;
    // Depths other than 16 and 32 are dropped here, as FromDisplay would otherwise pass an 8-bit
    // mode off as X8R8G8B8.
    for (const win32::DisplayMode& m : win32::GetDisplayModes())
        if (m.bits == 16 || m.bits == 32) modes.push_back(FromDisplay(m));
    return modes;
}

const CapabilityProfile& DefaultProfile()
{
    static const CapabilityProfile p = MakeDefault();
    return p;
}
const CapabilityProfile& CurrentProfile() { return Current(); }
void SetProfile(const CapabilityProfile& profile) { Current() = profile; }
// Copies the default, so it also drops ownDesktop and ownModes if a loaded file had set them.
void ResetProfile() { Current() = DefaultProfile(); }

// Keys, one per line, "#" starts a comment: adapters N; hal 0|1; caps 0|1;
// caps_second 0|1; description TEXT; driver TEXT; vendor N; device N;
// caps2 N; devcaps N; texturecaps N; addresscaps N; maxtexture W H;
// maxaspect N; vs N; ps N; desktop W H RATE FORMAT; mode W H RATE FORMAT
// (the first replaces the default list); texformat FORMAT (likewise);
// texmem BYTES. Numbers may be hexadecimal with 0x; formats are codes.
bool LoadProfile(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Unable to read device profile " << path;
        return false;
    }
    // Starts from the default and not from the current profile, so nothing from an earlier load
    // carries over.
    CapabilityProfile p = DefaultProfile();
    bool modesGiven = false, formatsGiven = false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t hash = line.find('#');
        // The comment is cut off before the line is split, so a description cannot contain "#".
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string key;
        if (!(ls >> key)) continue;
        std::vector<std::string> args;
        std::string a;
        while (ls >> a) args.push_back(a);
        // A line with too few values is logged and changes nothing, but loading goes on; only an
        // unreadable file or a bad number makes the whole load fail. Extra values are ignored.
        auto need = [&](size_t n) {
            if (args.size() < n) {
                ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Device profile " << path << " line " << lineNo << ": " << key << " needs "
                                         << static_cast<uint32_t>(n) << " values";
                return false;
            }
            return true;
        };
        try {
            if (key == "description" || key == "driver") {
                // Text is taken from the raw line rather than from args, so spaces inside it
                // survive: "description My  Card" gives "My  Card". With no text after the key the
                // result is an empty string.
                std::string rest = line.substr(line.find(key) + key.size());
                rest.erase(0, rest.find_first_not_of(" \t"));
                (key == "description" ? p.description : p.driver) = rest;
            } else if (key == "adapters" && need(1)) {
                p.adapterCount = ParseNumber(args[0]);
            } else if (key == "hal" && need(1)) {
                p.halSupported = ParseNumber(args[0]) != 0;
            } else if (key == "caps" && need(1)) {
                p.capsReadable = ParseNumber(args[0]) != 0;
            } else if (key == "caps_second" && need(1)) {
                p.secondCapsReadable = ParseNumber(args[0]) != 0;
            } else if (key == "vendor" && need(1)) {
                p.vendorId = ParseNumber(args[0]);
            } else if (key == "device" && need(1)) {
                p.deviceId = ParseNumber(args[0]);
            } else if (key == "caps2" && need(1)) {
                p.caps.Caps2 = ParseNumber(args[0]);
            } else if (key == "devcaps" && need(1)) {
                p.caps.DevCaps = ParseNumber(args[0]);
            } else if (key == "texturecaps" && need(1)) {
                p.caps.TextureCaps = ParseNumber(args[0]);
            } else if (key == "addresscaps" && need(1)) {
                p.caps.TextureAddressCaps = ParseNumber(args[0]);
            } else if (key == "maxtexture" && need(2)) {
                p.caps.MaxTextureWidth = ParseNumber(args[0]);
                p.caps.MaxTextureHeight = ParseNumber(args[1]);
            } else if (key == "maxaspect" && need(1)) {
                p.caps.MaxTextureAspectRatio = ParseNumber(args[0]);
            } else if (key == "vs" && need(1)) {
                p.caps.VertexShaderVersion = ParseNumber(args[0]);
            } else if (key == "ps" && need(1)) {
                p.caps.PixelShaderVersion = ParseNumber(args[0]);
            } else if (key == "texmem" && need(1)) {
                p.availableTextureMem = ParseNumber(args[0]);
            } else if ((key == "desktop" || key == "mode") && need(4)) {
                // The format is the numeric D3DFORMAT code, so "mode 800 600 60 22" means
                // X8R8G8B8.
                D3DDISPLAYMODE m{ParseNumber(args[0]), ParseNumber(args[1]), ParseNumber(args[2]),
                                 static_cast<D3DFORMAT>(ParseNumber(args[3]))};
                if (key == "desktop") {
                    p.desktop = m;
                    // Affects only AdapterMode; the mode list still comes from the display unless
                    // a mode line is present too.
                    p.ownDesktop = true;
                } else {
                    p.ownModes = true;
                    // Only the first mode line clears the default list, so a file with two such
                    // lines ends up with exactly two modes.
                    if (!modesGiven) p.modes.clear();
                    modesGiven = true;
                    p.modes.push_back(m);
                }
            } else if (key == "texformat" && need(1)) {
                // Texture formats follow the same pattern, while the render target formats keep
                // their defaults because no key changes them.
                if (!formatsGiven) p.textureFormats.clear();
                formatsGiven = true;
                p.textureFormats.push_back(static_cast<D3DFORMAT>(ParseNumber(args[0])));
            } else {
                ::d3d8::DebugLine(::d3d8::DEBUG_WARNING)
                    << "Device profile " << path << " line " << lineNo << ": unknown key " << key;
            }
        } catch (...) {
            ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Device profile " << path << " line " << lineNo << ": bad number";
            return false;
        }
    }
    // Installed only after every line has been read, so a failed load leaves the previous profile
    // in force.
    Current() = p;
    return true;
}

}  // namespace d3d8
