#pragma once
#include <string>

// A font the font manager owns once registered. The kinds of font (system
// faces rasterised into a texture, bitmap fonts) derive from it.
class Font {
public:
    explicit Font(const std::string& name) : m_Name(name) {}
    virtual ~Font() {}

    // No font kind holds device objects that a reset loses; the call stays
    // so a kind that does can release them.
    virtual void OnDeviceLost() {}
    // Builds the font again with its stored face, sizes and flags.
    virtual void Recreate() {}

    const std::string& GetName() const { return m_Name; }

private:
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    std::string m_Name;
};
