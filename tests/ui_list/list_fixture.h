#pragma once
// Lists as the game has them: made in code or loaded from panel files
// written into the test's scratch folder, with the console's Lua state
// carrying the UI script classes and the manager routing the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "lang/lang_util.h"
#include "ui/ui_list_widget.h"
#include "support/ui_manager_fixture.h"

namespace listtest {

using ui::UIListWidget;

class ListTest : public uimantest::UIManagerTest {
protected:
    void TearDown() override
    {
        m_Lists.clear();
        ui::UIWidget::DestroyPendingWidgets();
        UIManagerTest::TearDown();
    }

    // A list made in code at (0, 0) with the given flags, owned by the test.
    UIListWidget* Make(uint32_t flags, int type = UIListWidget::LT_TABLE, const math::Vec2& size = {0.8f, 0.5f})
    {
        m_Lists.emplace_back(new UIListWidget(nullptr, "L", type, flags));
        UIListWidget* list = m_Lists.back().get();
        list->Init("L", math::Vec2(0.0f, 0.0f), size);
        return list;
    }

    UIListWidget* GetList(const std::string& name)
    {
        UIListWidget* list = dynamic_cast<UIListWidget*>(Man().GetWidget(name));
        EXPECT_NE(list, nullptr) << name;
        return list;
    }

    static void Click(float x, float y, int button = 0)
    {
        input::MouseButton b;
        b.index = button;
        b.down = true;
        const math::Vec2 p(x, y);
        Man().OnButtonDown(&b, &p);
        b.down = false;
        Man().OnButtonUp(&b, &p);
    }

    // Column 0 of every data row, top to bottom.
    static std::vector<std::string> Texts(UIListWidget& list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetItemC(); ++i) texts.push_back(list.GetItemText(i, 0));
        return texts;
    }
    static std::vector<uint32_t> Data(UIListWidget& list)
    {
        std::vector<uint32_t> data;
        for (int i = 0; i < list.GetItemC(); ++i) data.push_back(list.GetItemData(i, 0));
        return data;
    }

    std::vector<std::unique_ptr<UIListWidget>> m_Lists;
};

}  // namespace listtest
