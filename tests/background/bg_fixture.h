#pragma once
// A scratch folder, a screen size of the test's choosing (the size of the
// game's screen is what scene units are measured in), and level files
// written from text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "background/bg_element.h"
#include "background/bg_scene.h"
#include "background/custom_component.h"
#include "graphics/graphics_util.h"
#include "num/random.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "support/files.h"
#include "support/scratch.h"

namespace bgtest {

// A game's own element: it records what the scene asks of it, so tests see
// the order of draws and ticks.
class Lamp : public background::BGElement {
public:
    explicit Lamp(background::BGScene* scene) : BGElement(scene) {}
    void Render(const math::Vec2&, float) override { Events().push_back("render " + m_Label); }
    void Tick(float) override { Events().push_back("tick " + m_Label); }
    void Load(const LuaPlus::LuaObject& record) override
    {
        BGElement::Load(record);
        m_Label = script::GetString(record, "Label", "");
    }
    void Save(script::WriteLua& writer) override
    {
        BGElement::Save(writer);
        writer.WriteString("Label", m_Label);
    }
    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }
    static background::BGElement* Make(background::BGScene* scene) { return new Lamp(scene); }

    std::string m_Label;
};

class SceneTest : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        num::RandomGenerator::Instance().Seed(20261214);
        background::CustomComponentFactory::Register("Lamp", &Lamp::Make, 76, nullptr);
        Lamp::Events().clear();
        Screen(1024, 768);
    }
    void TearDown() override
    {
        SetScreenSize(800, 600);
        scratch::Test::TearDown();
    }
    void Screen(uint32_t w, uint32_t h) { SetScreenSize(w, h); }

    // A level file of the given text, loaded into the scene.
    bool LoadText(background::BGScene& scene, const std::string& text, const std::string& name = "level.lua")
    {
        testfiles::WriteText(Path(name), text);
        return scene.Load(Path(name));
    }
};

}  // namespace bgtest

namespace bgtest {

// Runs the test inside its scratch folder: the editor writes its snapshots
// into the working folder.
class InScratchFolder {
public:
    explicit InScratchFolder(const std::string& folder) : m_Previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InScratchFolder() { std::filesystem::current_path(m_Previous); }

private:
    std::filesystem::path m_Previous;
};

}  // namespace bgtest
