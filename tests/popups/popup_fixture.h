#pragma once
// Popups over panels the test writes into its scratch folder: the UI
// manager's panels in drawing order, the popup animations loaded from a file
// the test gives, a frame of the UI ticked at a time, and answers recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gameflow/ui_popup.h"
#include "gameflow/ui_popup_animations.h"
#include "gameflow/ui_popup_manager.h"
#include "support/log_capture.h"
#include "support/scratch.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace popuptest {

typedef std::vector<std::string> Lines;

// Show and hide animations of a fixed length, one of each, so the runs repeat.
inline std::string TimedAnimations(float seconds)
{
    const std::string d = std::to_string(seconds);
    return "StartAnimations = { 'In' }\nEndAnimations = { 'Out' }\n"
           "In = { { From = { 0, -1 }, To = { 0, 0 }, Duration = " +
           d + " } }\nOut = { { To = { 0, 1 }, Duration = " + d + " } }\n";
}

// Records the answers of the ready dialogs.
struct Answers {
    Lines said;
    void Yes(int event, ui::UIWidget* widget) { Record("yes", event, widget); }
    void No(int event, ui::UIWidget* widget) { Record("no", event, widget); }
    void Ok(int event, ui::UIWidget* widget) { Record("ok", event, widget); }
    void Record(const char* what, int event, ui::UIWidget* widget)
    {
        said.push_back(std::string(what) + " " + std::to_string(event) + " " + (widget ? widget->GetName() : "-"));
    }
    gameflow::AnswerCallback YesCallback() { return gameflow::AnswerCallback(this, &Answers::Yes); }
    gameflow::AnswerCallback NoCallback() { return gameflow::AnswerCallback(this, &Answers::No); }
    gameflow::AnswerCallback OkCallback() { return gameflow::AnswerCallback(this, &Answers::Ok); }
};

class PopupTest : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        Manager().Clear();
        ui::GetUIMan().ClearPanels();
        ui::GetUIMan().SetKeyFocus(nullptr);
        std::srand(1);
        UseAnimations("StartAnimations = {}\nEndAnimations = {}\n");
        logcap::Clear();
    }
    void TearDown() override
    {
        Manager().Clear();
        ui::GetUIMan().SetKeyFocus(nullptr);
        ui::GetUIMan().ClearPanels();
        scratch::Test::TearDown();
    }

    static gameflow::UIPopupManager& Manager() { return gameflow::UIPopupManager::Instance(); }
    static gameflow::UIPopupAnimations& Anim() { return gameflow::UIPopupAnimations::Instance(); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A full-screen panel file named after the panel, with the children given.
    std::string Panel(const std::string& name, const std::string& children = "")
    {
        return Write(name + ".ui", "Panel = { Name = '" + name + "', Pos = { 0, 0 }, Size = { 1, 1 }, Children = { " +
                                       children + " } }");
    }
    std::string YesNoPanel(const std::string& name = "Yesno")
    {
        return Panel(name,
                     "{ Name = 'YesNoText', Pos = { 0.2, 0.3 }, Size = { 0.6, 0.1 } },"
                     "{ Name = 'YesWidget', Pos = { 0.2, 0.5 }, Size = { 0.2, 0.1 } },"
                     "{ Name = 'NoWidget', Pos = { 0.6, 0.5 }, Size = { 0.2, 0.1 } }");
    }
    // The popup animations read from this text instead of the game's file.
    void UseAnimations(const std::string& text) { Anim().Load(Write("popup_anim.lua", text)); }

    // The UI manager's panels from back to front, by name.
    static Lines Stack()
    {
        Lines names;
        for (ui::UIWidget* panel : ui::GetUIMan().GetPanels()) names.push_back(panel->GetName());
        return names;
    }
    // The popups in list order, by name.
    static Lines Order()
    {
        Lines names;
        for (gameflow::UIPopup* popup : Manager().GetPopups()) names.push_back(popup->GetName());
        return names;
    }
    // UI frames of 1/20 s for the given time.
    static void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.05f) ui::GetUIMan().Tick(0.05f);
    }
    // Frames until no panel has movers left (at most ten seconds).
    static void Settle()
    {
        for (int i = 0; i < 200; ++i) {
            bool moving = false;
            for (ui::UIWidget* panel : ui::GetUIMan().GetPanels()) moving = moving || panel->HasMovers();
            if (!moving) return;
            ui::GetUIMan().Tick(0.05f);
        }
    }
};

}  // namespace popuptest
