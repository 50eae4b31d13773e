#pragma once
// A game with the default screens, as a player drives them: clicks fed
// through the window, the popups they open, and what they change in the save
// store, the audio volumes and the display.
#include "shell_fixture.h"

#include "ui/ui_checkbox.h"
#include "ui/ui_slider.h"

namespace shelltest {

class Screens : public ShellTest {
protected:
    void AddProfiles(int count)
    {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(m_pGame->GetRMS()->AddProfile(Name(i), "english", "here"));
    }
    static std::string Name(int i) { return std::string("Player") + static_cast<char>('A' + i); }
    std::string Entry(int n) { return PopupText("Profile", "ProfileEntry" + std::to_string(n)); }
    ui::UICheckBox* SettingsCheckBox(const std::string& name)
    {
        ui::UIWidget* widget = Popup("Settings")->GetWidget(name);
        return widget && widget->GetWidgetType() == ui::WT_CHECKBOX ? static_cast<ui::UICheckBox*>(widget) : nullptr;
    }
    ui::UISlider* SettingsSlider(const std::string& name)
    {
        ui::UIWidget* widget = Popup("Settings")->GetWidget(name);
        return widget && widget->GetWidgetType() == ui::WT_SLIDER ? static_cast<ui::UISlider*>(widget) : nullptr;
    }
};

}  // namespace shelltest
