#include "font/font_manager.h"

#include "font/font.h"

FontManager& FontManager::Instance()
{
    static FontManager s_Manager;
    return s_Manager;
}

FontManager::~FontManager()
{
    m_pDefaultFont = nullptr;
    m_Fonts.ClearSet();
}

bool FontManager::AddFont(const std::string& name, Font* font)
{
    if (!font || m_Fonts.ElementExists(name)) return false;
    return m_Fonts.AddElement(name, font);
}

void FontManager::RemoveFont(const std::string& name, bool deleteFont)
{
    Font* font = m_Fonts.GetElement(name);
    if (font && font == m_pDefaultFont) m_pDefaultFont = nullptr;
    m_Fonts.RemoveElement(name, deleteFont);
}

void FontManager::OnDeviceLost()
{
    m_Fonts.ForEach([](Font* font) { font->OnDeviceLost(); });
}

void FontManager::OnDeviceReset()
{
    if (!m_pDefaultFont) return;
    m_Fonts.ForEach([](Font* font) { font->Recreate(); });
}
