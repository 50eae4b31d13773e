/*
 * Hands out the desktop mode cached in the base fields, without asking the system again.
 */
#include "application/window_handler.h"

WindowHandler::WindowHandler() {}

WindowHandler::~WindowHandler() {}

bool WindowHandler::GetDesktopMode(uint32_t& width, uint32_t& height, uint32_t& bits)
{
    width = m_DesktopWidth;
    height = m_DesktopHeight;
    bits = m_DesktopBits;
    return true;
}
