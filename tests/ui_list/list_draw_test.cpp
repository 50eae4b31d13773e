// The list's geometry and drawing on the headless device: column widths,
// rows and cells that do not fit, grid cells and their hit tests, icons
// above texts, and a whole table against its golden picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "font/dx8_font.h"
#include "font/font_manager.h"
#include "lang/lang_util.h"
#include "support/log_capture.h"
#include "ui/ui_list_widget.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/ui_image_fixture.h"

namespace {

using ui::UIListWidget;

// Pure channels with no alpha byte: the tests add 0xFF000000 when writing a PNG, but pass the bare
// values to BoxOf and CountOf when searching the frame.
const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
const int W = 160, H = 120;  // 4:3, so a cell 0.1 high is 0.075 wide

// Owns the lists of one test and the font they use. Each test builds lists with Make, draws a
// frame with Draw, then checks the pixels or asks the list about its layout.
class ListDraw : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        StartDevice(W, H);
        testfiles::WriteSolidPng("ld/red.png", 4, 4, 0xFF000000 | RED);
        testfiles::WriteSolidPng("ld/green.png", 4, 4, 0xFF000000 | GREEN);
        testfiles::WriteSolidPng("ld/blue.png", 4, 4, 0xFF000000 | BLUE);
        m_pFont = uitest::AddBlockFont("ld", "ListFont");
        ASSERT_NE(m_pFont, nullptr);
    }
    void TearDown() override
    {
        // The lists go first because they refer by name to the fonts removed next, and both go
        // before the base class tears down.
        m_Lists.clear();
        FontManager::Instance().RemoveFont("ListFont", true);
        // Only the golden picture test adds this font. Removing it here also covers a run where
        // that test stops early at a failed assertion.
        FontManager::Instance().RemoveFont("ListSystem", true);
        logcap::Stop();
        UIImageTest::TearDown();
    }

    // The returned pointer is borrowed: m_Lists owns the widget until TearDown. Further calls
    // leave earlier pointers valid, since a growing vector moves the unique_ptrs and not the
    // widgets. Both fonts are set here, so a test that wants others sets them afterwards.
    UIListWidget* Make(uint32_t flags, int type, const math::Vec2& pos, const math::Vec2& size)
    {
        m_Lists.emplace_back(new UIListWidget(nullptr, "L", type, flags));
        UIListWidget* list = m_Lists.back().get();
        list->Init("L", pos, size);
        list->SetDataFont("ListFont");
        list->SetColumnFont("ListFont");
        return list;
    }
    void Draw(UIListWidget& list)
    {
        BeginClearedFrame(uitest::CLEAR);
        list.Render(false);
        // The font manager's queue has to be drawn inside the same frame, before the pixels are
        // read back, or the text would be missing from them.
        FontManager::Instance().RenderQueue();
        EndAndRead();
    }

    Font* m_pFont = nullptr;
    std::vector<std::unique_ptr<UIListWidget>> m_Lists;
};

// One widget width and the three column widths expected from it. The measured content is the same
// in every case.
struct WidthCase {
    const char* name;
    float widgetWidth;
    float widths[3];
};

class AutoWidths : public ListDraw, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(AutoWidths, ColumnsStretchTowardsTheWidgetsWidth)
{
    const WidthCase& c = GetParam();
    UIListWidget* list = Make(UIListWidget::DEFAULT_FLAGS, UIListWidget::LT_TABLE, math::Vec2(0.0f, 0.0f),
                              math::Vec2(c.widgetWidth, 0.5f));
    list->SetColumnSpacing(0.01f);
    // Two calls give three columns, because a new list already has column 0.
    list->AddColumn("");
    list->AddColumn("");
    const int row = list->InsertItem("", 0);
    const float measured[3] = {0.1f, 0.2f, 0.1f};
    for (int i = 0; i < 3; ++i) list->SetItemIcon("ld/red.png", math::Vec2(measured[i], 0.05f), row, i);
    // The content needs 0.1 + 0.2 + 0.1 plus two gaps of 0.01, so 0.42. At 0.8 each column grows
    // by 0.8 / 0.42, the first to about 0.190. The gaps count in the divisor but do not grow, so
    // the total is about 0.782 and not 0.8. At 0.3 the content is already too wide, and the
    // columns keep their measured widths instead of shrinking.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(list->GetColumnWidth(i), c.widths[i], 1e-6) << i;
    EXPECT_FLOAT_EQ(list->GetRowHeight(0, false), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AutoWidths,
    ::testing::Values(WidthCase{"Wide", 0.8f, {0.1f * 0.8f / 0.42f, 0.2f * 0.8f / 0.42f, 0.1f * 0.8f / 0.42f}},
                      WidthCase{"Narrow", 0.3f, {0.1f, 0.2f, 0.1f}}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST_F(ListDraw, CellsPastTheRightEdgeAreNotDrawnAndScrollingSidewaysShowsThem)
{
    UIListWidget* list = Make(UIListWidget::LF_FIXED_COLUMN_WIDTH | UIListWidget::LF_SCROLL_HORZ,
                              UIListWidget::LT_TABLE, math::Vec2(0.0f, 0.0f), math::Vec2(0.8f, 0.5f));
    list->SetColumnSpacing(0.01f);
    list->AddColumn("");
    list->AddColumn("");
    // One column of 0.5 fits in 0.8. A second would end at 0.5 + 0.01 + 0.5 = 1.01, so one column
    // shows at a time.
    for (int i = 0; i < 3; ++i) list->SetColumnWidth(0.5f, i);
    const int row = list->InsertItem("", 0);
    const char* icons[3] = {"ld/red.png", "ld/green.png", "ld/blue.png"};
    for (int i = 0; i < 3; ++i) list->SetItemIcon(icons[i], math::Vec2(0.1f, 0.1f), row, i);
    EXPECT_EQ(list->GetMaxVisibleCols(0), 1);

    struct Case {
        int scroll;
        uint32_t shown;
    };
    // A scroll of 7 is past the last column and has to show the same as 2.
    for (const Case& c : {Case{0, RED}, Case{1, GREEN}, Case{2, BLUE}, Case{7, BLUE}}) {
        list->SetHScroll(c.scroll, true);
        Draw(*list);
        // The first visible column is drawn at the left edge, centred in its 0.5.
        int x0, y0, x1, y1;
        ASSERT_TRUE(BoxOf(c.shown, x0, y0, x1, y1)) << c.scroll;
        // The icon starts at (0.5 - 0.1) / 2 = 0.2, which is pixel 32 of 160, and is 16 pixels
        // wide, so it ends at 47.
        EXPECT_EQ(x0, 32) << c.scroll;
        EXPECT_EQ(x1, 47) << c.scroll;
        // One icon covers 0.1 of each side, 16 by 12 pixels. Counting all three colours together
        // proves that no part of a neighbouring column was drawn.
        EXPECT_EQ(CountOf(RED) + CountOf(GREEN) + CountOf(BLUE), 16 * 12) << c.scroll;
    }
    // The stored position is itself clamped, so the 7 from the last case reads back as 2.
    EXPECT_EQ(list->GetFirstVisibleColumn(), 2);
}

TEST_F(ListDraw, ARowThatDoesNotFitIsNotDrawn)
{
    UIListWidget* list = Make(UIListWidget::DEFAULT_FLAGS | UIListWidget::LF_FIXED_ROW_HEIGHT, UIListWidget::LT_TABLE,
                              math::Vec2(0.0f, 0.0f), math::Vec2(0.5f, 0.6f));
    list->SetRowHeight(0.25f);
    list->SetRowSpacing(0.0f);
    // Index 99 is past the end and appends. InsertItem returns the real index of the new row,
    // which the icon call needs.
    for (int i = 0; i < 3; ++i) list->SetItemIcon("ld/red.png", math::Vec2(0.1f, 0.25f), list->InsertItem("", 99), 0);
    struct Recorder {
        std::vector<float> tops;
        void Row(UIListWidget::Row*, const math::Vec2& first, const math::Vec2&, UIListWidget*)
        {
            tops.push_back(first.y);
        }
    } recorder;
    // The delegate points at a local object, so the list may be drawn only while this test body is
    // running.
    list->SetRowPreDrawDelegate(UIListWidget::RowDrawDelegate(&recorder, &Recorder::Row));
    Draw(*list);
    // The rows start at 0, 0.25 and 0.5. The third would end at 0.75, past the list's 0.6, so it
    // is left out whole and its callback is not called.
    EXPECT_EQ(recorder.tops, (std::vector<float>{0.0f, 0.25f}));
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    EXPECT_EQ(y0, 0);
    // Two rows of 0.25 end at 0.5 of 120 pixels, so 59 is the last red line. A partly drawn third
    // row would push it further down.
    EXPECT_EQ(y1, 59);
    EXPECT_EQ(list->HitTest(math::Vec2(0.25f, 0.55f), false), nullptr);  // over the row not drawn
    EXPECT_EQ(list->HitTest(math::Vec2(0.25f, 0.3f), false), list->GetRow(1));
}

// One callback's arguments. The row pointer still belongs to the list.
struct Cell {
    UIListWidget::Row* row;
    math::Vec2 pos, size;
};

// The user value carries the address of the vector to fill. For a grid cell the second vector is
// its size, while the table callback further down treats it as the far corner.
void RecordCell(UIListWidget::Row* row, const math::Vec2& first, const math::Vec2& second, UIListWidget*,
                uintptr_t user)
{
    reinterpret_cast<std::vector<Cell>*>(user)->push_back({row, first, second});
}

TEST_F(ListDraw, GridCellsAreFoundWhereTheyAreDrawn)
{
    UIListWidget* list = Make(UIListWidget::DEFAULT_FLAGS | UIListWidget::LF_FIXED_ROW_HEIGHT, UIListWidget::LT_GRID,
                              math::Vec2(0.1f, 0.05f), math::Vec2(0.55f, 0.4f));
    list->SetRowHeight(0.1f);
    list->SetColumnSpacing(0.01f);
    list->SetRowSpacing(0.01f);
    for (int i = 0; i < 13; ++i) list->InsertItem(std::to_string(i), 99);
    // Six cells take 6 * 0.075 + 5 * 0.01 = 0.5 of the 0.55. A seventh would need 0.585. Thirteen
    // items then fill two lines and start a third.
    EXPECT_EQ(list->GetColumnC(), 6);
    EXPECT_EQ(list->GetRowC(), 3);
    std::vector<Cell> cells;
    list->SetRowPreDrawFunction(&RecordCell, reinterpret_cast<uintptr_t>(&cells));
    Draw(*list);
    ASSERT_EQ(cells.size(), 13u);
    EXPECT_NEAR(cells[0].size.x, 0.075f, 1e-6);
    EXPECT_NEAR(cells[0].size.y, 0.1f, 1e-6);
    EXPECT_NEAR(cells[6].pos.x, 0.1f, 1e-6);  // the seventh starts the second line
    // Lines are 0.11 apart: the height of 0.1 plus the spacing of 0.01.
    EXPECT_NEAR(cells[6].pos.y, 0.05f + 0.11f, 1e-6);
    EXPECT_NEAR(cells[12].pos.y, 0.05f + 0.22f, 1e-6);
    for (const Cell& cell : cells) {
        const math::Vec2 centre = cell.pos + cell.size * 0.5f;
        EXPECT_EQ(list->HitTest(centre, false), cell.row) << lang::FromUnicode(cell.row->m_Text);
    }
    // The first cell ends at 0.075 and the next starts at 0.085, so 0.08 falls between them.
    EXPECT_EQ(list->HitTest(cells[0].pos + math::Vec2(0.08f, 0.05f), false), nullptr);  // the gap
    EXPECT_EQ(list->HitTest(cells[12].pos + math::Vec2(0.12f, 0.05f), false), nullptr);  // no 14th item

    // Scrolled by grid rows: the second grid row comes to the top.
    list->SetVScroll(1, true);
    // The callback only appends, so the cells of the first drawing have to be dropped.
    cells.clear();
    Draw(*list);
    // Scrolling by one grid row skips six items, which leaves 13 - 6 = 7.
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(lang::FromUnicode(cells[0].row->m_Text), "6");
    EXPECT_EQ(list->HitTest(math::Vec2(0.13f, 0.1f), false), list->GetRow(6));
    EXPECT_EQ(list->ScrollToEnd(), 0);  // all three grid rows fit
    list->SetVScroll(9, true);
    EXPECT_EQ(list->GetFirstVisibleRow(), 9);  // the layout is clean: clamped at the next one
    // The value is unchanged, but the call makes the list lay itself out again, and that clamps 9
    // to 2, the last of the three grid rows.
    list->SetRowSpacing(0.01f);
    EXPECT_EQ(list->GetFirstVisibleRow(), 2);
}

TEST_F(ListDraw, AnIconStandsAboveItsText)
{
    UIListWidget* list = Make(UIListWidget::DEFAULT_FLAGS, UIListWidget::LT_TABLE, math::Vec2(0.0f, 0.0f),
                              math::Vec2(0.5f, 0.5f));
    list->SetAlignment("left", "top", 0);
    list->InsertItem(lang::ToUnicode("AB"), "ld/red.png", math::Vec2(0.1f, 0.05f), 0);
    const float line = m_pFont->GetHeight();
    ASSERT_GT(line, 0.0f);
    EXPECT_GE(list->GetRowHeight(0, false), 0.05f + line - 1e-6f);
    Draw(*list);
    int x0, y0, x1, y1;
    ASSERT_TRUE(BoxOf(RED, x0, y0, x1, y1));
    EXPECT_EQ(y0, 0);
    // The icon is 0.05 of 120 pixels high, 6 lines, so it covers 0 to 5 and the text can start at
    // 6.
    EXPECT_EQ(y1, 5);
    ASSERT_TRUE(BoxOf(WHITE, x0, y0, x1, y1));
    EXPECT_GE(y0, 6);  // 0.05 below the top
    EXPECT_LE(y0, 7);
}

class DisableText : public ListDraw, public ::testing::WithParamInterface<bool> {};

// The same items run with and without the flag. The row height is not fixed, so it shows whether
// the text was measured, and the white pixels show whether it was drawn.
TEST_P(DisableText, GridCellsMeasureAndDrawTheirIconsAlone)
{
    const bool disable = GetParam();
    UIListWidget* list = Make(UIListWidget::DEFAULT_FLAGS | (disable ? uint32_t(UIListWidget::LF_DISABLE_TEXT) : 0u),
                              UIListWidget::LT_GRID, math::Vec2(0.0f, 0.0f), math::Vec2(0.8f, 0.8f));
    for (int i = 0; i < 3; ++i) list->InsertItem(lang::ToUnicode("AB"), "ld/blue.png", math::Vec2(0.05f, 0.1f), 99);
    const float height = list->GetRowHeight(0, false);
    Draw(*list);
    int x0, y0, x1, y1;
    EXPECT_TRUE(BoxOf(BLUE, x0, y0, x1, y1));
    if (disable) {
        EXPECT_FLOAT_EQ(height, 0.1f);
        EXPECT_EQ(CountOf(WHITE), 0);
    } else {
        EXPECT_GE(height, 0.1f + m_pFont->GetHeight() - 1e-6f);
        EXPECT_GT(CountOf(WHITE), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, DisableText, ::testing::Bool());

// ---- the golden picture ----

// The game shows selection through its row callback: a band behind the row.
void HighlightSelected(UIListWidget::Row* row, const math::Vec2& first, const math::Vec2& second, UIListWidget*,
                       uintptr_t user)
{
    if (!row->IsSelected()) return;
    ui::UISprite* band = reinterpret_cast<ui::UISprite*>(user);
    // Here the second vector is the far corner, so the size is the difference.
    band->SetRect(first, second - first, 0.0f, 1.0f, 0xFFFFFFFF);
    band->Render();
}

TEST_F(ListDraw, AScrolledTableWithHeadersIconsAndASelectionMatchesItsGoldenPicture)
{
    DX8Font* font = new DX8Font("ListSystem");
    ASSERT_TRUE(font->Create("DejaVu Sans", 0, 11, 400, 0, false));
    ASSERT_TRUE(FontManager::Instance().AddFont("ListSystem", font));
    testfiles::WriteSolidPng("ld/band.png", 4, 4, 0xFF203080);
    // The list keeps only this local sprite's address, so drawing must happen before the test
    // returns.
    ui::UISprite band;
    band.Create("ld/band.png", math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);

    UIListWidget* list = Make(UIListWidget::DEFAULT_FLAGS | UIListWidget::LF_COLUMN_HEADERS |
                                  UIListWidget::LF_FIXED_ROW_HEIGHT,
                              UIListWidget::LT_TABLE, math::Vec2(0.05f, 0.05f), math::Vec2(0.9f, 0.9f));
    list->SetDataFont("ListSystem");
    list->SetColumnFont("ListSystem");
    list->SetColumnColor(0xFF40E0FF, false);
    list->SetRowHeight(0.15f);
    list->SetRowSpacing(0.01f);
    list->AddColumn("Score");
    // AddColumn made column 1, so the column the list started with gets its title separately.
    list->SetColumnText("Name", 0);
    list->SetAlignment("left", "center", 0);
    list->SetAlignment("right", "center", 1);
    list->SetSortFunction(nullptr, 0);
    for (int i = 0; i < 8; ++i) {
        const int row = list->InsertItem(lang::ToUnicode("Row " + std::to_string(i)), i % 2 ? "ld/green.png" : "ld/red.png",
                                         math::Vec2(0.05f, 0.06f), 99);
        list->SetItemText(std::to_string((i + 1) * 10), row, 1);
    }
    list->SetItemColor(0xFFFFFF00, 7, 1, false);
    list->SetItemSelected(6, 0, true);
    list->SetRowPreDrawFunction(&HighlightSelected, reinterpret_cast<uintptr_t>(&band));
    // Rows 4 to 7 end up in view, which brings both the selected row 6 and the yellow score of row
    // 7 into the picture.
    EXPECT_EQ(list->ScrollToEnd(), 4);
    Draw(*list);

    const std::string golden = std::string(TARVIK_TEST_DIR) + "/fixtures/list_golden.png";
    std::vector<uint32_t> opaque;
    // The alpha byte is forced to opaque so that only the colour channels can differ from the
    // golden file.
    for (uint32_t p : m_Pixels) opaque.push_back(0xFF000000 | p);
    // Channels within 2: blending rounds differently between drivers.
    pictures::ExpectMatchesReference(pictures::Picture{W, H, opaque}, golden, pictures::Tolerance{2, 0.0});
}

}  // namespace
