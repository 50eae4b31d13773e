// Lists as panel files give them: the keys loaded, saved and loaded again,
// the defaults, the slider links made at the first tick, clones, and the
// script class "ListWidget".
#include <string>

#include "list_fixture.h"
#include "ui/ui_slider.h"

namespace {

using listtest::ListTest;
using ui::UIListWidget;

// The keys mix letter case and write switches both as booleans and as numbers, so the loader has
// to accept all these forms. ColumnAlignH2, ColumnAlignV1, ColumnAlignV3 and ColumnTitle2 are left
// out to show their defaults. Keys number the columns from 1, the code from 0. The sliders stand
// after the lists that name them.
const char* const FULL = R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
    { Type = 'list', Name = 'Table', Pos = { 0.1, 0.1 }, Size = { 0.6, 0.5 }, Font = 'PanelFont',
      ListType = 'Table', RowSpacing = 0.02, ColumnSpacing = 0.03, DataFont = 'DataFont',
      DataColor = { 0.5, 0.25, 1, 0.75 }, CanScrollVert = true, CanSort = false, AutoRowHeight = false,
      RowHeight = 0.07, EnableMultiSelect = 1, ColumnFont = 'TitleFont', ColumnColor = { 1, 0, 0.5, 1 },
      ColumnHeaders = true, CanScrollHorz = true, AutoColumnWidth = false, VariableHeight = 1, ColumnC = 3,
      VertScrollBar = 'VS', HorzScrollBar = 'HS', ColumnWidth1 = 0.1, ColumnWidth2 = 0.2, ColumnWidth3 = 0.25,
      ColumnAlignH1 = 'LEFT', ColumnAlignH3 = 'right', ColumnAlignV2 = 'bottom', ColumnTitle1 = 'Name',
      ColumnTitle3 = 'Score' },
    { Type = 'list', Name = 'Grid', Pos = { 0.1, 0.7 }, Size = { 0.5, 0.2 }, ListType = 'GRID', DisableText = true,
      CanScrollVert = 0, CanSort = false, ColumnHeaders = true, ColumnC = 4 },
    { Type = 'verslider', Name = 'VS', Pos = { 0.75, 0.1 }, Size = { 0.05, 0.5 } },
    { Type = 'slider', Name = 'HS', Pos = { 0.1, 0.62 }, Size = { 0.6, 0.05 } },
} })";

// Shared by the loaded, the reloaded and the cloned table, so it checks just what all three have
// in common. Data rows and slider links stay out of it: the clone has two rows and the loaded
// table none, and a link is missing before the first tick.
void ExpectFullTable(UIListWidget& t)
{
    EXPECT_TRUE(t.IsTable());
    // Two keys work in reverse: AutoRowHeight = false sets LF_FIXED_ROW_HEIGHT, and
    // AutoColumnWidth = false sets LF_FIXED_COLUMN_WIDTH. CanSort = false shows as the absence of
    // LF_CAN_SORT, which an exact comparison catches.
    EXPECT_EQ(t.GetFlags(), UIListWidget::LF_SCROLL_VERT | UIListWidget::LF_FIXED_ROW_HEIGHT |
                                UIListWidget::LF_MULTI_SELECT | UIListWidget::LF_COLUMN_HEADERS |
                                UIListWidget::LF_SCROLL_HORZ | UIListWidget::LF_FIXED_COLUMN_WIDTH |
                                UIListWidget::LF_VARIABLE_HEIGHT);
    EXPECT_FLOAT_EQ(t.GetRowSpacing(), 0.02f);
    EXPECT_FLOAT_EQ(t.GetColumnSpacing(), 0.03f);
    EXPECT_EQ(t.GetDataFont(), "DataFont");
    EXPECT_EQ(t.GetColumnFont(), "TitleFont");
    // Panel colours are red, green, blue, alpha from 0 to 1, packed with alpha on top and
    // fractions cut off: 0.75 * 255 = 191.25 gives BF, 0.5 gives 127.5 and so 7F, 0.25 gives 63.75
    // and so 3F, and 1 gives FF.
    EXPECT_EQ(t.GetDataColor(), 0xBF7F3FFFu);
    EXPECT_EQ(t.GetColumnColor(), 0xFFFF007Fu);
    EXPECT_EQ(t.GetColumnC(), 3);
    const float widths[3] = {0.1f, 0.2f, 0.25f};
    // A column without an alignment key is centred, as the middle entry here and the outer two of
    // the vertical row show.
    const int32_t h[3] = {ui::UIText::HJUST_LEFT, ui::UIText::HJUST_CENTER, ui::UIText::HJUST_RIGHT};
    const int32_t v[3] = {ui::UIText::VJUST_CENTER, ui::UIText::VJUST_BOTTOM, ui::UIText::VJUST_CENTER};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(t.GetColumnWidth(i), widths[i]) << i;
        EXPECT_EQ(t.GetColumn(i)->m_HJust, h[i]) << i;
        EXPECT_EQ(t.GetColumn(i)->m_VJust, v[i]) << i;
    }
    EXPECT_EQ(t.GetColumnText(0), "Name");
    EXPECT_EQ(t.GetColumnText(1), "");
    EXPECT_EQ(t.GetColumnText(2), "Score");
    // The header row takes the title font; the titles' own alignment follows the columns.
    EXPECT_EQ(t.GetRow(0)->m_TextObject.GetFontName(), "TitleFont");
    // m_Cells[1] is column 2, because column 0 is the row itself; its alignment comes from
    // ColumnAlignH3.
    EXPECT_EQ(t.GetRow(0)->m_Cells[1].m_TextObject.GetHJustValue(), ui::UIText::HJUST_RIGHT);
}

// Goes from file to list to file twice. The first save may differ in form from the hand-written
// panel, but the second must equal the first.
TEST_F(ListTest, PanelKeysSurviveSaveAndLoad)
{
    ui::UIWidget* panel = Load("full.ui", FULL);
    ASSERT_NE(panel, nullptr);
    UIListWidget* table = GetList("Table");
    ASSERT_NE(table, nullptr);
    // RowHeight is kept although the rows measure their own heights.
    ExpectFullTable(*table);
    UIListWidget* grid = GetList("Grid");
    EXPECT_TRUE(grid->IsGrid());
    EXPECT_EQ(grid->GetFlags(), UIListWidget::LF_DISABLE_TEXT);  // table-only keys unread
    EXPECT_FALSE(grid->HasHeaderRow());

    // The links are made at the first tick, and saved by the sliders' names.
    EXPECT_EQ(table->GetVertSlider(), nullptr);
    // A tick of zero length is enough, since the links depend on the tick happening and not on
    // time passing.
    Man().Tick(0.0f);
    ASSERT_NE(table->GetVertSlider(), nullptr);
    EXPECT_EQ(table->GetVertSlider()->GetName(), "VS");
    ASSERT_NE(table->GetHorzSlider(), nullptr);
    EXPECT_EQ(table->GetHorzSlider()->GetName(), "HS");

    Man().SavePanel(panel, Path("saved.ui"));
    const std::string saved = Read("saved.ui");
    // The saved form is uniform: type and alignment names in lower case, switches as 0 or 1, and
    // defaults written out, such as the empty ColumnTitle2 and the centred ColumnAlignV3.
    for (const char* line : {"ListType = \"table\",", "CanSort = 0,", "AutoRowHeight = 0,", "EnableMultiSelect = 1,",
                             "VertScrollBar = \"VS\",", "HorzScrollBar = \"HS\",", "ColumnTitle2 = \"\",",
                             "ColumnAlignH1 = \"left\",", "ColumnAlignV3 = \"center\",", "ListType = \"grid\",",
                             "DisableText = 1,"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
    // The old panel has to go before the reload, so that GetList("Table") finds the new list by
    // name. The pointers taken above are not to be used past this point.
    Man().ClearPanels();
    ui::UIWidget* again = Man().AddPanel(Path("saved.ui"));
    ASSERT_NE(again, nullptr);
    ExpectFullTable(*GetList("Table"));
    Man().SavePanel(again, Path("saved_again.ui"));
    // Comparing the whole text also catches a value that drifts from round to round, such as a
    // colour rounded down a second time.
    EXPECT_EQ(Read("saved_again.ui"), saved);
}

// The type name is written as 'LIST', so this also covers reading it without regard to case.
TEST_F(ListTest, APanelListWithoutKeysTakesTheDefaults)
{
    ASSERT_NE(Load("plain.ui", "Panel = { Name = 'P', Font = 'Body', Children = { { Type = 'LIST', Name = 'L' } } }"),
              nullptr);
    UIListWidget* list = GetList("L");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetWidgetType(), ui::WT_LIST);
    EXPECT_TRUE(list->IsTable());
    EXPECT_EQ(list->GetFlags(), UIListWidget::DEFAULT_FLAGS);
    EXPECT_EQ(list->GetColumnC(), 1);
    EXPECT_FALSE(list->HasHeaderRow());
    EXPECT_EQ(list->GetDataColor(), 0xFFFFFFFFu);
    // The default gaps are fractions and differ by axis: 5 / 800 = 0.00625 between columns, and 5
    // / 600, about 0.0083, between rows.
    EXPECT_FLOAT_EQ(list->GetColumnSpacing(), 5.0f / 800.0f);
    EXPECT_FLOAT_EQ(list->GetRowSpacing(), 5.0f / 600.0f);
    // Without DataFont and ColumnFont, both fall back to the list's own font.
    EXPECT_EQ(list->GetDataFont(), list->GetFont());
    EXPECT_EQ(list->GetColumnFont(), list->GetFont());
    // "Type = 'ListWidget'" is no list.
    ASSERT_NE(Load("other.ui", "Panel = { Name = 'Q', Children = { { Type = 'ListWidget', Name = 'W' } } }"), nullptr);
    // An unknown type name does not make the load fail; the child becomes a plain widget.
    EXPECT_EQ(Man().GetWidget("W")->GetWidgetType(), ui::WT_WIDGET);
}

// A count above the limit is cut, not refused: the panel loads and the list is usable with fewer
// columns.
TEST_F(ListTest, APanelsColumnCountIsCappedWithALogLine)
{
    ASSERT_NE(Load("big.ui", "Panel = { Name = 'P', Children = { { Type = 'list', Name = 'Big', ColumnC = 100000 } } }"),
              nullptr);
    EXPECT_EQ(GetList("Big")->GetColumnC(), UIListWidget::MAX_PANEL_COLUMNS);
    // The limit appears here as the literal 64, so changing MAX_PANEL_COLUMNS means changing this
    // text as well.
    EXPECT_TRUE(Logged("MSG_WARNING List widget Big: ColumnC 100000 cut to 64")) << logcap::Text();
}

TEST_F(ListTest, SlidersOfTheWrongKindAreNotLinked)
{
    // List 'L' names the two sliders crosswise, a horizontal one for its vertical bar and the
    // reverse. List 'Off' names one of the right kind but has vertical scrolling turned off.
    ASSERT_NE(Load("wrong.ui", R"(Panel = { Name = 'P', Children = {
        { Type = 'list', Name = 'L', CanScrollHorz = true, VertScrollBar = 'H', HorzScrollBar = 'V' },
        { Type = 'list', Name = 'Off', CanScrollVert = false, VertScrollBar = 'V' },
        { Type = 'slider', Name = 'H' }, { Type = 'verslider', Name = 'V' } } })"),
              nullptr);
    // Links are null before the first tick in any case, so without this line the checks below
    // would pass and prove nothing.
    Man().Tick(0.0f);
    EXPECT_EQ(GetList("L")->GetVertSlider(), nullptr);
    EXPECT_EQ(GetList("L")->GetHorzSlider(), nullptr);
    EXPECT_EQ(GetList("Off")->GetVertSlider(), nullptr);
}

// The user word is the address of an int, which has to stay alive as long as a list may call this.
void CountSelections(UIListWidget::Item*, bool, UIListWidget*, uintptr_t user) { ++*reinterpret_cast<int*>(user); }

TEST_F(ListTest, ACloneCopiesRowsColumnsAndLinksButNoSelection)
{
    ASSERT_NE(Load("full.ui", FULL), nullptr);
    // Makes the links on the original first, so that the clone has links to copy.
    Man().Tick(0.0f);
    UIListWidget* table = GetList("Table");
    table->SetSortFunction(nullptr, 0);
    int selections = 0;
    table->SetSelectFunction(&CountSelections, reinterpret_cast<uintptr_t>(&selections));
    table->InsertItem("first", 0);
    table->InsertItem("second", 1);
    table->SetItemText("cell", 1, 2);
    table->SetItemData(77, 1, 2);
    table->SetItemColor(0xFF010203, 0, 1, false);
    // Row 1 counts the header, so this is data row 0, whereas the calls above it number data rows
    // from 0.
    table->SetCellAlignment("right", "top", 1, 0);
    // Selected on the original just to show that the clone starts without a selection. Setting it
    // by code does not call the select function, so selections is still 0.
    table->SetItemSelected(0, 0, true);

    // The clone is in no panel, so the test owns it and the unique_ptr deletes it.
    std::unique_ptr<ui::UIWidget> copy(table->Clone());
    UIListWidget* clone = dynamic_cast<UIListWidget*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetName(), table->GetName());
    ExpectFullTable(*clone);
    // The links point to the very same slider objects; the clone gets no sliders of its own.
    EXPECT_EQ(clone->GetVertSlider(), table->GetVertSlider());
    EXPECT_EQ(clone->GetHorzSlider(), table->GetHorzSlider());
    EXPECT_EQ(Texts(*clone), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(clone->GetItemText(1, 2), "cell");
    EXPECT_EQ(clone->GetItemData(1, 2), 77u);
    EXPECT_EQ(clone->GetItemColor(0, 1, false), 0xFF010203u);
    EXPECT_EQ(clone->GetRow(0)->m_TextObject.GetHJustValue(), ui::UIText::HJUST_LEFT);  // header row, column 0
    // GetRow(1) is data row 0, whose override came along. GetRow(2) has none, so its -1 remains
    // and its text takes the left alignment of column 0.
    EXPECT_EQ(clone->GetRow(1)->m_HJust, ui::UIText::HJUST_RIGHT);
    EXPECT_EQ(clone->GetRow(1)->m_TextObject.GetHJustValue(), ui::UIText::HJUST_RIGHT);
    EXPECT_EQ(clone->GetRow(2)->m_HJust, -1);
    EXPECT_EQ(clone->GetRow(2)->m_TextObject.GetHJustValue(), ui::UIText::HJUST_LEFT);
    EXPECT_EQ(clone->GetRow(2)->m_TextObject.GetFontName(), "DataFont");
    std::vector<int> rows;
    EXPECT_EQ(clone->GetSelectedRows(rows), 0);
    // The callbacks come along with their user words.
    EXPECT_EQ(clone->GetItemText(0, 0), "first");
    const math::Vec2 at = clone->GetPosition();
    // Middle of the first data row: the top of the list, plus the header's height, one gap and
    // half a row. The flag of GetRowHeight decides whether row 0 is the header or the first data
    // row.
    const float y = at.y + clone->GetRowHeight(0, true) + clone->GetRowSpacing() + clone->GetRowHeight(0, false) * 0.5f;
    // Called on the clone directly, since it belongs to no panel through which the manager could
    // route a click. The x offset of 0.05 lies inside column 0, which is 0.1 wide.
    clone->OnMouseUp(math::Vec2(at.x + 0.05f, y), 0);
    // The function was set on the original alone, so a count of 1 shows that both it and its user
    // word were copied.
    EXPECT_EQ(selections, 1);
    rows.clear();
    EXPECT_EQ(clone->GetSelectedRows(rows), 1);
    EXPECT_EQ(rows, std::vector<int>{0});
}

// ---- the script class ----

TEST_F(ListTest, ScriptsDriveAListThroughListWidget)
{
    ASSERT_NE(Load("script.ui", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'list', Name = 'Names', Size = { 0.5, 0.5 }, ColumnHeaders = true, ColumnC = 2,
          AutoRowHeight = false, RowHeight = 0.05, RowSpacing = 0, ColumnTitle1 = 'Who' },
        { Type = 'list', Name = 'Icons', Size = { 0.5, 0.5 }, ListType = 'grid' },
        { Type = 'slider', Name = 'NotAList' } } })"),
              nullptr);
    // check() adds the name of a failed step to the global result, so one run reports all failures
    // and an empty string means success. The list sorts by default, hence 'a' inserted after 'b'
    // gets row 0 and 'c' gets row 2. The value 4000000000 is above 2147483647, so it would come
    // back changed if it passed through a signed 32-bit integer. Deleting row 0 removes 'a' and
    // leaves 'b' on top.
    Run(R"(
        result = ''
        local function check(name, ok) if not ok then result = result .. name .. ' ' end end
        local p = GetUIMan():GetPanel('P')
        check('other kind', p:GetListWidgetByName('NotAList') == nil)
        check('missing', p:GetListWidgetByName('Nobody') == nil)
        local l = p:GetListWidgetByName('Names')
        check('found', l ~= nil and l:GetName() == 'Names')
        check('insert b', l:InsertItem('b', -1) == 0)
        check('insert a', l:InsertItem('a', -1) == 0)
        check('insert c', l:InsertItem('c', -1) == 2)
        l:SetItemText('x', 1, 1)
        check('text', l:GetItemText(0, 0) == 'a' and l:GetItemText(1, 1) == 'x' and l:GetItemText(9, 0) == '')
        l:SetItemData(4000000000, 2, 0)
        check('data', l:GetItemData(2, 0) == 4000000000 and l:GetItemData(7, 0) == 0)
        l:SetItemIcon('', Vec2(0.1, 0.1), 0, 0)
        check('icon', l:GetItemIcon(0, 0) == '')
        check('title', l:GetColumnText(0) == 'Who')
        l:SetColumnText('Where', 1)
        check('title 2', l:GetColumnText(1) == 'Where')
        check('add column', l:AddColumn('When') and l:GetColumnC() == 3 and l:GetColumnText(2) == 'When')
        check('counts', l:GetItemC() == 3 and l:GetRowC() == 3)
        l:SetAlignment('left', 'top', 0)
        l:SetCellAlignment('right', 'bottom', 0, 0)
        l:SetColumnFont('TitleFont')
        l:SetDataFont('DataFont')
        l:SetRowHeight(0.1)
        check('row height', math.abs(l:GetRowHeight(0, false) - 0.1) < 1e-6)
        check('visible', l:GetMaxVisibleRows(0) == 5)
        l:SetVScroll(2, true)
        l:SetVScroll(-5, false)
        l:SetHScroll(1, true)
        l:SetColumnWidth(0.3, 0)
        check('width', l:GetColumnWidth(0) > 0)
        check('visible cols', l:GetMaxVisibleCols(0) >= 1)
        l:SetRowSpacing(0.01)
        l:SetColumnSpacing(0.02)
        check('spacing', math.abs(l:GetRowSpacing() - 0.01) < 1e-6 and math.abs(l:GetColumnSpacing() - 0.02) < 1e-6)
        l:ClearAllSelectedItems()
        l:ResetSliders()
        l:DeleteItem(0)
        check('delete', l:GetItemC() == 2 and l:GetItemText(0, 0) == 'b')
        l:ReSortList(true)
        l:DeleteAllItems()
        check('delete all', l:GetItemC() == 0 and l:GetColumnText(0) == 'Who')
        l:InsertItem('z', 0)
        l:ClearList()
        check('clear', l:GetItemC() == 0)
        local g = p:GetListWidgetByName('Icons')
        check('grid column', g:AddColumn('no') == false)
        g:SetHScroll(3, true)
        check('base class', g:GetType() == 'list')
    )");
    EXPECT_EQ(GlobalString("result"), "");
    UIListWidget* names = GetList("Names");
    // Column alignment and both fonts outlast ClearList. The header cell's own 'right' set by the
    // script did not alter the column's 'left'.
    EXPECT_EQ(names->GetColumn(0)->m_HJust, ui::UIText::HJUST_LEFT);
    EXPECT_EQ(names->GetDataFont(), "DataFont");
    EXPECT_EQ(names->GetColumnFont(), "TitleFont");
    EXPECT_EQ(names->GetFirstVisibleRow(), 0);
    EXPECT_EQ(names->GetFirstVisibleColumn(), 0);  // CanScrollHorz is off
    // The script's g:SetHScroll(3, true) left the grid at its first column.
    EXPECT_EQ(GetList("Icons")->GetFirstVisibleColumn(), 0);
}

}  // namespace
