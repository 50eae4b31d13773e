// What the list holds: insertion in place and in sorted order, the stable
// re-sort, item addressing in tables and grids, deleting and clearing,
// columns, lookups and alignment overrides.
#include <string>
#include <vector>

#include "list_fixture.h"

namespace {

using listtest::ListTest;
using ui::UIListWidget;

// Both flags are combined per test. HEADERS puts a title row above the data rows, which shifts
// GetRow() by one against the data row numbers, and SORT makes an insert at -1 look for its place
// by text.
const uint32_t HEADERS = UIListWidget::LF_COLUMN_HEADERS;
const uint32_t SORT = UIListWidget::LF_CAN_SORT;

// One run of inserts, applied in order to an empty list. An entry in returned is the data row at
// the moment of that insert, so a later insert above it makes the number stale; order is the final
// state, top to bottom.
struct InsertCase {
    const char* name;
    uint32_t flags;
    std::vector<std::pair<const char*, int>> inserts;  // text, position
    std::vector<int> returned;
    std::vector<std::string> order;
};

class Insert : public ListTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(Insert, ReportsTheDataRowAndPlacesTheRow)
{
    const InsertCase& c = GetParam();
    UIListWidget* list = Make(c.flags);
    std::vector<int> returned;
    for (const auto& insert : c.inserts) returned.push_back(list->InsertItem(insert.first, insert.second));
    EXPECT_EQ(returned, c.returned);
    EXPECT_EQ(Texts(*list), c.order);
    // A header row sits above the data rows and holds no data text.
    if (c.flags & HEADERS) {
        ASSERT_TRUE(list->HasHeaderRow());
        // The list's own row count includes the header, so two texts give three rows, while
        // Texts() counts data rows alone.
        EXPECT_EQ(list->GetListRowCount(), static_cast<int>(c.order.size()) + 1);
    }
}

// Position -1 means the sorted place with SORT and the top without it. In PositionInside, "a"
// takes row 0, "b" at 5 lies past the end and is appended as row 1, "c" goes in at 1 and pushes
// "b" down, and "d" at 0 pushes all three, giving d, a, c, b. In Utf16UnitOrder, "Z" precedes "a"
// because capitals have the smaller units, and the empty text precedes both.
INSTANTIATE_TEST_SUITE_P(
    Lists, Insert,
    ::testing::Values(
        InsertCase{"SortedWithHeaders", HEADERS | SORT, {{"b", -1}, {"a", -1}}, {0, 0}, {"a", "b"}},
        InsertCase{"SortedWithoutHeaders", SORT, {{"b", -1}, {"c", -1}, {"a", -1}}, {0, 1, 0}, {"a", "b", "c"}},
        InsertCase{"UnsortedGoesToTheTop", HEADERS, {{"a", -1}, {"b", -1}}, {0, 0}, {"b", "a"}},
        InsertCase{"UnsortedWithoutHeaders", 0, {{"a", -1}, {"b", -1}, {"c", -1}}, {0, 0, 0}, {"c", "b", "a"}},
        InsertCase{"PositionBeyondTheEndAppends", HEADERS, {{"a", 0}, {"b", 7}, {"c", 99}}, {0, 1, 2},
                   {"a", "b", "c"}},
        InsertCase{"PositionInside", HEADERS, {{"a", 0}, {"b", 5}, {"c", 1}, {"d", 0}}, {0, 1, 1, 0},
                   {"d", "a", "c", "b"}},
        // Code units, not code points: a character above U+FFFF begins with
        // a surrogate (D800-DBFF), below the units from E000 up.
        InsertCase{"Utf16UnitOrder", SORT,
                   {{"a", -1}, {"Z", -1}, {"\xef\xbd\x9e", -1}, {"\xf0\x9f\x98\x80", -1}, {"", -1}},
                   {0, 0, 2, 2, 0},
                   {"", "Z", "a", "\xf0\x9f\x98\x80", "\xef\xbd\x9e"}}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

// Data words number the inserts from 1, so rows with the same text can be told apart and their
// relative order checked.
TEST_F(ListTest, EqualTextsKeepTheirInsertionOrderAlsoAfterReSort)
{
    UIListWidget* list = Make(HEADERS | SORT);
    const char* texts[] = {"b", "a", "b", "a", "c", "a"};
    // InsertItem runs first as an argument, so the data word lands on the row just placed, before
    // another insert can move it. An equal text goes below those already there: the "a" rows are
    // inserts 2, 4 and 6, then come "b" 1 and 3, then "c" 5.
    for (uint32_t i = 0; i < 6; ++i) list->SetItemData(i + 1, list->InsertItem(texts[i], -1), 0);
    EXPECT_EQ(Data(*list), (std::vector<uint32_t>{2, 4, 6, 1, 3, 5}));

    // Unsorted inserts at the top reverse the order; the re-sort is stable.
    UIListWidget* other = Make(HEADERS);
    for (uint32_t i = 0; i < 6; ++i) other->SetItemData(i + 1, other->InsertItem(texts[i], -1), 0);
    EXPECT_EQ(Data(*other), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    other->ReSortList(false);  // sorting off: nothing moves
    EXPECT_EQ(Data(*other), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    other->SetFlag(SORT);
    other->ReSortList(true);
    // Before the sort the rows read 6a, 5c, 4a, 3b, 2a, 1b. Stability keeps 6, 4, 2 among the "a"
    // rows and 3, 1 among the "b" rows, whereas sorting by age would give 2, 4, 6.
    EXPECT_EQ(Data(*other), (std::vector<uint32_t>{6, 4, 2, 3, 1, 5}));
    EXPECT_EQ(Texts(*other), (std::vector<std::string>{"a", "a", "a", "b", "b", "c"}));
    EXPECT_TRUE(other->IsLayoutDirty());
}

// A sort function of the game with a pointer for its user word: by data
// word, descending.
int ByDataDescending(UIListWidget::Item* a, UIListWidget::Item* b, UIListWidget*, uintptr_t user)
{
    // The user word carries the address of the test's counter, so that int has to outlive any sort
    // the list still runs with this function.
    ++*reinterpret_cast<int*>(user);
    // A negative result puts a first. The words are unsigned, so they are compared and not
    // subtracted: 3 - 9 would wrap to a huge positive value.
    return a->m_Data > b->m_Data ? -1 : (a->m_Data < b->m_Data ? 1 : 0);
}

TEST_F(ListTest, AGameSortFunctionGetsItsUserWord)
{
    UIListWidget* list = Make(SORT);
    int calls = 0;
    // Equal texts throughout mean that a sort by text could not produce the descending order
    // expected below.
    for (uint32_t data : {3u, 9u, 1u, 7u}) list->SetItemData(data, list->InsertItem("x", 0), 0);
    list->SetSortFunction(&ByDataDescending, reinterpret_cast<uintptr_t>(&calls));
    list->ReSortList(false);
    EXPECT_EQ(Data(*list), (std::vector<uint32_t>{9, 7, 3, 1}));
    EXPECT_GT(calls, 0);
}

TEST_F(ListTest, TableAddressingFallsBackToTheRowsOwnItem)
{
    UIListWidget* list = Make(HEADERS);
    ASSERT_TRUE(list->AddColumn("Second"));
    ASSERT_TRUE(list->AddColumn("Third"));
    const int row = list->InsertItem("own", 0);
    // Column 0 is the row's own item, and column k above it is m_Cells[k - 1], so three columns
    // mean two cells.
    list->SetItemText("cell1", row, 1);
    list->SetItemText("cell2", row, 2);
    list->SetItemText("ninety-nine", row, 99);  // no such cell: the row's own item
    EXPECT_EQ(list->GetItemText(row, 0), "ninety-nine");
    EXPECT_EQ(list->GetItemText(row, -3), "ninety-nine");
    EXPECT_EQ(list->GetItemText(row, 2), "cell2");
    EXPECT_EQ(list->GetColumnText(1), "Second");
    EXPECT_EQ(list->GetColumnText(2), "Third");
    // A column title has no such fallback: an index past the last column gives an empty text, not
    // the title of column 0.
    EXPECT_EQ(list->GetColumnText(3), "");
    // Missing rows: setters do nothing, getters are neutral.
    list->SetItemData(5, 4, 0);
    EXPECT_EQ(list->GetItemData(4, 0), 0u);
    EXPECT_EQ(list->GetItemText(-2, 0), "");
    EXPECT_EQ(list->GetItemIcon(1, 0), "");
    EXPECT_EQ(list->GetItemSprite(1, 0), nullptr);
    EXPECT_EQ(list->GetItemColor(1, 0, false), 0xFFFFFFFFu);
    EXPECT_EQ(list->GetItem(0, 0, true), list->GetRow(0));  // the header row when asked for
}

// In a grid the first index is the place within a grid row and the second is the grid row. The
// column count follows from the widths: four cells and three gaps take 4 * 0.075 + 3 * 0.01 =
// 0.33, while five would need 0.415.
TEST_F(ListTest, GridAddressingCountsCellsPerGridRow)
{
    // Cells 0.1 x 0.75 = 0.075 wide with 0.01 between them: four fit in 0.4.
    UIListWidget* list = Make(UIListWidget::LF_FIXED_ROW_HEIGHT, UIListWidget::LT_GRID, math::Vec2(0.4f, 0.5f));
    list->SetColumnSpacing(0.01f);
    list->SetRowHeight(0.1f);
    // Position 99 is past the end, so items are appended and the text of each equals its index.
    for (int i = 0; i < 11; ++i) list->InsertItem(std::to_string(i), 99);
    EXPECT_EQ(list->GetColumnC(), 4);
    EXPECT_EQ(list->GetRowC(), 3);
    EXPECT_EQ(list->GetItemC(), 11);
    // Grid row 2, place 1 is item 2 * 4 + 1 = 9. A second index of -1 makes the first one a plain
    // item number, so the next call reaches the same item.
    EXPECT_EQ(list->GetItemText(1, 2), "9");
    EXPECT_EQ(list->GetItemText(9, -1), "9");
    EXPECT_EQ(list->GetItemText(3, 2), "");  // item 11 does not exist
    EXPECT_FALSE(list->AddColumn("no"));
    EXPECT_EQ(list->GetColumnC(), 4);
    list->SetAlignment("left", "top", 0);  // nothing in a grid
    EXPECT_EQ(list->GetColumn(0)->m_HJust, ui::UIText::HJUST_CENTER);
}

TEST_F(ListTest, DeleteAllItemsKeepsTheHeaderWhileClearListRebuildsItEmpty)
{
    UIListWidget* list = Make(HEADERS | SORT | UIListWidget::LF_SCROLL_VERT);
    list->AddColumn("Score");
    list->SetColumnText("Name", 0);
    for (const char* text : {"x", "y", "z"}) list->InsertItem(text, -1);
    list->SetVScroll(2, true);
    list->DeleteItem(1);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"x", "z"}));
    // Two rows are left, so row 5 does not exist and the call changes nothing.
    list->DeleteItem(5);
    EXPECT_EQ(list->GetItemC(), 2);

    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemC(), 0);
    EXPECT_EQ(list->GetListRowCount(), 1);
    EXPECT_EQ(list->GetColumnText(0), "Name");
    EXPECT_EQ(list->GetColumnText(1), "Score");

    list->InsertItem("w", -1);
    list->ClearList();
    // The header goes too, unlike after DeleteAllItems. This count has to be read before the calls
    // below bring the header back, or it would be 1.
    EXPECT_EQ(list->GetListRowCount(), 0);
    EXPECT_EQ(list->GetFirstVisibleRow(), 0);
    EXPECT_EQ(list->GetRowC(), 0);
    ASSERT_TRUE(list->HasHeaderRow());  // the layout brought it back, titles empty
    EXPECT_EQ(list->GetColumnText(0), "");
    EXPECT_EQ(list->GetColumnText(1), "");
    EXPECT_EQ(list->GetColumnC(), 2);  // the columns stay

    // The first row after clearing goes below the header as data row 0.
    list->ClearList();
    // No getter runs between the clearing and this insert, so the insert itself has to cope with a
    // list that has no header row yet.
    EXPECT_EQ(list->InsertItem("first", -1), 0);
    EXPECT_TRUE(list->GetRow(0)->m_Header);
    EXPECT_EQ(list->GetItemText(0, 0), "first");
    EXPECT_EQ(list->GetRow(1)->m_Cells.size(), 1u);
}

TEST_F(ListTest, FindItemAnswersDataRowsAndColumns)
{
    UIListWidget* list = Make(HEADERS);
    list->AddColumn("B");
    list->SetColumnText("A", 0);
    // Unsorted inserts at -1 go to the top, so the rows end up as "one", "two", "three".
    for (const char* text : {"three", "two", "one"}) list->InsertItem(text, -1);
    list->SetItemText("deux", 1, 1);
    list->SetItemData(42, 2, 1);
    struct Find {
        const char* text;
        bool found;
        int row, column;
    };
    // "A" exists as a title and is still not found, since the search leaves the header out.
    // "Three" fails because case counts.
    for (const Find& f : {Find{"one", true, 0, 0}, Find{"three", true, 2, 0}, Find{"deux", true, 1, 1},
                          Find{"A", false, -1, -1}, Find{"Three", false, -1, -1}}) {
        int row = -1, column = -1;
        EXPECT_EQ(list->FindItem(f.text, &row, &column), f.found) << f.text;
        EXPECT_EQ(row, f.row) << f.text;
        EXPECT_EQ(column, f.column) << f.text;
    }
    int row = -1, column = -1;
    // Either output pointer may be null when the caller wants just the other index.
    EXPECT_TRUE(list->FindItemByData(42, &row, nullptr));
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(list->FindItemByData(42, nullptr, &column));
    EXPECT_EQ(column, 1);
}

TEST_F(ListTest, CellAlignmentAddressesTheHeaderWhileItemTextsSkipIt)
{
    UIListWidget* list = Make(HEADERS);
    list->AddColumn("B");
    list->InsertItem("data", -1);
    // The same pair (0, 1) means two different items here: the alignment counts the header as row
    // 0, while the item text counts from the first data row.
    list->SetCellAlignment("right", "bottom", 0, 1);
    list->SetItemText("changed", 0, 1);
    const UIListWidget::Row* header = list->GetRow(0);
    ASSERT_TRUE(header->m_Header);
    EXPECT_EQ(header->m_Cells[0].m_HJust, ui::UIText::HJUST_RIGHT);
    EXPECT_EQ(header->m_Cells[0].m_TextObject.GetHJustValue(), ui::UIText::HJUST_RIGHT);
    EXPECT_EQ(header->m_Cells[0].m_TextObject.GetVJustValue(), ui::UIText::VJUST_BOTTOM);
    EXPECT_EQ(lang::FromUnicode(header->m_Cells[0].m_Text), "B");
    EXPECT_EQ(list->GetItemText(0, 1), "changed");
    // -1 marks a cell without its own alignment, which therefore follows its column.
    EXPECT_EQ(list->GetRow(1)->m_Cells[0].m_HJust, -1);

    // A column alignment reaches every item without an override.
    list->SetAlignment("left", "top", 1);
    EXPECT_EQ(list->GetRow(1)->m_Cells[0].m_TextObject.GetHJustValue(), ui::UIText::HJUST_LEFT);
    EXPECT_EQ(header->m_Cells[0].m_TextObject.GetHJustValue(), ui::UIText::HJUST_RIGHT);
    list->SetAlignment("left", "top", 2);  // no such column
    EXPECT_EQ(list->GetColumn(2), nullptr);
}

TEST_F(ListTest, ColoursFollowTheListColoursUnlessChanged)
{
    UIListWidget* list = Make(HEADERS);
    list->AddColumn("B");
    list->InsertItem("a", -1);
    list->InsertItem("b", -1);
    list->SetItemColor(0xFF112233, 1, 1, false);
    // With false, an item coloured by hand keeps its colour; with true, further down, the list
    // colour overwrites that too.
    list->SetDataColor(0xFF00FF00, false);
    EXPECT_EQ(list->GetItemColor(0, 0, false), 0xFF00FF00u);
    EXPECT_EQ(list->GetItemColor(1, 1, false), 0xFF112233u);  // changed by hand: kept
    EXPECT_EQ(list->GetItemColor(0, 0, true), 0xFFFFFFFFu);   // the header
    list->SetDataColor(0xFF0000FF, true);
    EXPECT_EQ(list->GetItemColor(1, 1, false), 0xFF0000FFu);
    list->SetColumnColor(0xFFFF0000, false);
    EXPECT_EQ(list->GetItemColor(0, 1, true), 0xFFFF0000u);
    // A row colour reaches the row's own item and its cells alike.
    list->SetRowColor(0xFF123456, 0, false);
    EXPECT_EQ(list->GetItemColor(0, 0, false), 0xFF123456u);
    EXPECT_EQ(list->GetItemColor(0, 1, false), 0xFF123456u);
}

}  // namespace
