#include "application/window_handler.h"

WindowHandler::WindowHandler()
    : m_DesktopWidth(0),
      m_DesktopHeight(0),
      m_DesktopBits(0),
      m_Paused(false),
      m_Quitting(false),
      m_Fullscreen(false),
      m_ResolutionSwitch(false),
      m_NativeWidescreen(false),
      m_ResolutionChanged(false),
      m_Active(false)
{
}

WindowHandler::~WindowHandler() {}

bool WindowHandler::GetDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits)
{
    width = m_DesktopWidth;
    height = m_DesktopHeight;
    bits = m_DesktopBits;
    return true;
}
