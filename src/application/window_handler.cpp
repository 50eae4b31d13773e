#include "application/window_handler.h"

WindowHandler::WindowHandler() : m_Paused(false), m_Quitting(false), m_Active(false) {}

WindowHandler::~WindowHandler() {}
