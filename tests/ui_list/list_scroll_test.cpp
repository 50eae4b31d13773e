// Scrolling and selection as the game drives them: a vertical slider of the
// panel moved and the manager ticked, rows drawn from the first visible one,
// and clicks routed through the manager.
#include <string>
#include <utility>
#include <vector>

#include "list_fixture.h"
#include "script/write_lua.h"
#include "ui/ui_slider.h"

namespace {

using listtest::ListTest;
using ui::UIListWidget;

// Rows 0.0625 high without spacing: five fit in 0.3125.
const float ROW = 0.0625f;

std::string Panel(const std::string& keys)
{
    return "Panel = { Name = 'S', Size = { 1, 1 }, Children = {\n"
           "  { Type = 'list', Name = 'Rows', Pos = { 0, 0 }, Size = { 0.5, 0.3125 }, AutoRowHeight = false,\n"
           "    RowHeight = 0.0625, RowSpacing = 0, CanSort = false, VertScrollBar = 'Bar', " +
           keys +
           " },\n"
           "  { Type = 'verslider', Name = 'Bar', Pos = { 0.6, 0 }, Size = { 0.05, 0.3125 } } } }";
}

// The texts of the rows drawn, header included, through the row callback.
void RecordRow(UIListWidget::Row* row, const math::Vec2&, const math::Vec2&, UIListWidget*, uintptr_t user)
{
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(row->m_Header ? "header"
                                                                               : lang::FromUnicode(row->m_Text));
}

class Scrolling : public ListTest {
protected:
    UIListWidget* Fill(const std::string& keys, int rows)
    {
        if (!Load("s.ui", Panel(keys))) return nullptr;
        UIListWidget* list = GetList("Rows");
        for (int i = 0; i < rows; ++i) list->InsertItem("r" + std::to_string(i), 999);
        m_pBar = dynamic_cast<ui::UIVerSlider*>(Man().GetWidget("Bar"));
        list->SetRowPostDrawFunction(&RecordRow, reinterpret_cast<uintptr_t>(&m_Drawn));
        Man().Tick(0.0f);  // the links, then the slider set from the list
        return list;
    }
    void MoveBar(float value)
    {
        m_pBar->SetSlider(value);
        Man().Tick(0.0f);
    }
    std::vector<std::string> Drawn(UIListWidget& list)
    {
        m_Drawn.clear();
        list.Render(false);
        return m_Drawn;
    }

    ui::UIVerSlider* m_pBar = nullptr;
    std::vector<std::string> m_Drawn;
};

TEST_F(Scrolling, TheSliderScrollsTheListAndTheListMovesTheSlider)
{
    UIListWidget* list = Fill("", 20);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetVertSlider(), m_pBar);
    EXPECT_EQ(list->GetMaxVisibleRows(0), 5);
    EXPECT_FLOAT_EQ(m_pBar->GetSlider(), 0.0f);
    MoveBar(1.0f);
    EXPECT_EQ(list->GetFirstVisibleRow(), 15);
    EXPECT_EQ(Drawn(*list), (std::vector<std::string>{"r15", "r16", "r17", "r18", "r19"}));
    MoveBar(0.5f);
    EXPECT_EQ(list->GetFirstVisibleRow(), 8);

    // A changed list sets the slider at the next tick: first row / scrollable rows.
    list->InsertItem("r20", 999);
    Man().Tick(0.0f);
    EXPECT_FLOAT_EQ(m_pBar->GetSlider(), 8.0f / 16.0f);
    EXPECT_EQ(list->GetFirstVisibleRow(), 8);
    // Everything fits: the slider goes to 0.
    list->ClearList();
    list->InsertItem("only", 0);
    list->SetVScroll(0, true);
    Man().Tick(0.0f);
    EXPECT_FLOAT_EQ(m_pBar->GetSlider(), 0.0f);

    // Relative and absolute scrolling; without CanScrollVert nothing moves.
    list->SetVScroll(1, true);
    list->SetVScroll(-3, false);
    EXPECT_EQ(list->GetFirstVisibleRow(), 0);
    list->ClearFlag(UIListWidget::LF_SCROLL_VERT);
    list->SetVScroll(5, true);
    EXPECT_EQ(list->GetFirstVisibleRow(), 0);
}

TEST_F(Scrolling, WithHeadersTheLastDataRowCanBeScrolledInAndDrawn)
{
    UIListWidget* list = Fill("ColumnHeaders = true, ColumnTitle1 = 'Title'", 20);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Drawn(*list), (std::vector<std::string>{"header", "r0", "r1", "r2", "r3"}));
    MoveBar(1.0f);
    EXPECT_EQ(list->GetFirstVisibleRow(), 16);
    EXPECT_EQ(Drawn(*list), (std::vector<std::string>{"header", "r16", "r17", "r18", "r19"}));
    MoveBar(0.0f);
    EXPECT_EQ(list->GetFirstVisibleRow(), 0);
    EXPECT_EQ(list->ScrollToEnd(), 16);
    EXPECT_EQ(Drawn(*list), (std::vector<std::string>{"header", "r16", "r17", "r18", "r19"}));
    EXPECT_FLOAT_EQ(list->GetRowsHeight(0, 4), 5 * ROW);
    // The list told the slider nothing about ScrollToEnd; ResetSliders does.
    list->ResetSliders();
    Man().Tick(0.0f);
    EXPECT_FLOAT_EQ(m_pBar->GetSlider(), 1.0f);

    // A hit below the header is the row drawn there.
    UIListWidget::Item* hit = list->HitTest(math::Vec2(0.1f, ROW * 1.5f), false);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(lang::FromUnicode(hit->m_Text), "r16");
    EXPECT_EQ(list->HitTest(math::Vec2(0.1f, ROW * 0.5f), false), nullptr);
    EXPECT_EQ(list->HitTest(math::Vec2(0.1f, ROW * 0.5f), true), list->GetRow(0));
}

TEST_F(Scrolling, VariableHeightRowsScrollToTheEndToo)
{
    UIListWidget* list = Fill("ColumnHeaders = true, VariableHeight = true, ColumnTitle1 = 'T'", 6);
    ASSERT_NE(list, nullptr);
    // Without a font every row, the header too, measures its text borders.
    const float h = list->GetRowHeight(0, false);
    ASSERT_GT(h, 0.0f);
    list->SetSize(math::Vec2(0.5f, h * 3.5f));
    EXPECT_EQ(list->GetMaxVisibleRows(0), 3);
    const int first = list->ScrollToEnd();
    EXPECT_EQ(first, 4);
    EXPECT_EQ(Drawn(*list), (std::vector<std::string>{"header", "r4", "r5"}));
}

// A clone drives its original's sliders; a script that deletes them must
// leave neither list reaching for them (AddressSanitizer sees the reach).
TEST_F(Scrolling, SlidersDeletedByAScriptLeaveTheListAndItsCloneUnlinked)
{
    ASSERT_NE(Load("s.ui", "Panel = { Name = 'S', Size = { 1, 1 }, Children = {\n"
                           "  { Type = 'list', Name = 'Rows', Size = { 0.5, 0.3125 }, AutoRowHeight = false,\n"
                           "    RowHeight = 0.0625, RowSpacing = 0, CanSort = false, VertScrollBar = 'Bar',\n"
                           "    CanScrollHorz = true, HorzScrollBar = 'Side', ColumnC = 12 },\n"
                           "  { Type = 'verslider', Name = 'Bar', Pos = { 0.6, 0 }, Size = { 0.05, 0.3125 } },\n"
                           "  { Type = 'slider', Name = 'Side', Pos = { 0, 0.4 }, Size = { 0.5, 0.05 } } } }"),
              nullptr);
    UIListWidget* list = GetList("Rows");
    for (int i = 0; i < 20; ++i) list->InsertItem("r" + std::to_string(i), 999);
    list->SetRowPostDrawFunction(&RecordRow, reinterpret_cast<uintptr_t>(&m_Drawn));
    // Cloned before the first tick, the clone makes its own links by name.
    UIListWidget* early = dynamic_cast<UIListWidget*>(list->Clone());
    Man().Tick(0.0f);
    UIListWidget* late = dynamic_cast<UIListWidget*>(list->Clone());
    ASSERT_TRUE(early && late);
    ui::UIWidget* panel = Man().GetPanel("S");
    ASSERT_TRUE(panel->AddChild(early));
    ASSERT_TRUE(panel->AddChild(late));
    Man().Tick(0.0f);
    const std::vector<UIListWidget*> lists{list, early, late};
    for (UIListWidget* l : lists) {
        ASSERT_EQ(l->GetVertSlider(), Man().GetWidget("Bar"));
        ASSERT_EQ(l->GetHorzSlider(), Man().GetWidget("Side"));
    }

    Run("local panel = GetUIMan():GetPanel('S')\n"
        "panel:DeleteChild(panel:GetWidgetByName('Bar'), true)\n"
        "panel:DeleteChild(panel:GetWidgetByName('Side'), true)");
    ui::UIWidget::DestroyPendingWidgets();
    for (UIListWidget* l : lists) {
        EXPECT_EQ(l->GetVertSlider(), nullptr);
        EXPECT_EQ(l->GetHorzSlider(), nullptr);
        // The next tick would set the sliders from the list.
        l->ResetSliders();
    }
    Man().Tick(0.1f);
    Man().Render();
    for (UIListWidget* l : lists) {
        l->SetRowPostDrawFunction(&RecordRow, reinterpret_cast<uintptr_t>(&m_Drawn));
        EXPECT_EQ(Drawn(*l).size(), 5u);
    }
    // A save still names the sliders the list was given.
    script::WriteLua writer;
    writer.OpenMemory();
    list->SaveProperties(writer);
    EXPECT_NE(writer.GetMemoryText().find("VertScrollBar = \"Bar\""), std::string::npos);
    EXPECT_NE(writer.GetMemoryText().find("HorzScrollBar = \"Side\""), std::string::npos);
}

// ---- selection ----

struct Selected {
    std::string text;
    bool selected;
    bool operator==(const Selected& o) const { return text == o.text && selected == o.selected; }
};
typedef std::vector<Selected> Selections;

void OnSelect(UIListWidget::Item* item, bool selected, UIListWidget*, uintptr_t user)
{
    reinterpret_cast<Selections*>(user)->push_back({lang::FromUnicode(item->m_Text), selected});
}

struct Listener {
    int calls = 0;
    void OnSelected(UIListWidget::Item*, bool, UIListWidget*) { ++calls; }
};

class Selection : public Scrolling {
protected:
    UIListWidget* Ready(const std::string& keys)
    {
        UIListWidget* list = Fill(keys, 6);
        if (!list) return nullptr;
        list->SetSelectFunction(&OnSelect, reinterpret_cast<uintptr_t>(&m_Selections));
        list->SetSelectDelegate(UIListWidget::SelectDelegate(&m_Listener, &Listener::OnSelected));
        return list;
    }
    // The centre of slot k.
    static void ClickSlot(int slot, int button = 0) { Click(0.25f, ROW * (static_cast<float>(slot) + 0.5f), button); }
    static std::vector<int> Rows(UIListWidget& list)
    {
        std::vector<int> rows;
        list.GetSelectedRows(rows);
        return rows;
    }

    Selections m_Selections;
    Listener m_Listener;
};

TEST_F(Selection, SingleSelectionKeepsTheLastClickedRow)
{
    UIListWidget* list = Ready("ColumnHeaders = true");
    ASSERT_NE(list, nullptr);
    ClickSlot(2);  // data row 1
    ClickSlot(4);  // data row 3
    EXPECT_EQ(Rows(*list), std::vector<int>{3});
    ClickSlot(4);
    EXPECT_EQ(Rows(*list), std::vector<int>{3});
    ClickSlot(0);  // the header: nothing
    ClickSlot(1, 1);  // a right button selects as the left one does
    EXPECT_EQ(Rows(*list), std::vector<int>{0});
    EXPECT_EQ(m_Selections, (Selections{{"r1", true}, {"r3", true}, {"r3", true}, {"r0", true}}));
    EXPECT_EQ(m_Listener.calls, 4);

    std::vector<UIListWidget::Row*> rows;
    EXPECT_EQ(list->GetSelectedItems(rows), 1);
    EXPECT_EQ(lang::FromUnicode(rows[0]->m_Text), "r0");

    // By code: no callback; the column is kept as the row's state.
    list->SetItemSelected(5, 0, true);
    EXPECT_EQ(Rows(*list), std::vector<int>{5});
    list->SetItemSelected(5, 0, false);
    EXPECT_TRUE(Rows(*list).empty());
    EXPECT_EQ(m_Listener.calls, 4);

    // A hidden list selects nothing.
    list->SetIsVisible(false);
    list->OnMouseUp(math::Vec2(0.25f, ROW * 1.5f), 0);
    EXPECT_TRUE(Rows(*list).empty());
}

TEST_F(Selection, MultipleSelectionTogglesEachClickedRow)
{
    UIListWidget* list = Ready("EnableMultiSelect = true");
    ASSERT_NE(list, nullptr);
    ClickSlot(3);
    ClickSlot(1);
    ClickSlot(3);
    ClickSlot(3);
    EXPECT_EQ(m_Selections, (Selections{{"r3", true}, {"r1", true}, {"r3", false}, {"r3", true}}));
    EXPECT_EQ(Rows(*list), (std::vector<int>{1, 3}));
    list->SetItemSelected(4, 2, true);  // keeps the others in multiple selection
    EXPECT_EQ(Rows(*list), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(list->GetRow(4)->m_Selection, 2);
    list->ClearAllSelectedItems();
    EXPECT_TRUE(Rows(*list).empty());
    Click(0.25f, 0.32f);  // below the list: no row
    EXPECT_EQ(m_Selections.size(), 4u);
}

}  // namespace
