// The list's geometry: the layout that measures items and sizes columns,
// rows and grid cells, the drawing of the visible rows, and the hit test,
// which walks the rows exactly as the drawing does so a click finds what is
// drawn under it.
#include <algorithm>
#include <cmath>

#include "font/font.h"
#include "graphics/graphics_util.h"
#include "ui/ui_list_widget.h"
#include "util/profiler.h"

namespace ui {

// Only a table with LF_VARIABLE_HEIGHT reads the height stored in the row; any other list shares
// m_RowHeight. Render and HitTest both ask here, which keeps their steps down the list equal.
float UIListWidget::HeightOf(const Row& row) const
{
    return IsTable() && HasFlag(LF_VARIABLE_HEIGHT) ? row.m_Height : m_RowHeight;
}

// One mapping for every operation that walks rows from the first visible
// one: a table with a header row keeps it in slot 0 and shows data row
// first + k - 1 in slot k, so every data row, the last included, can be
// scrolled in below the header.
int UIListWidget::ListIndexOfSlot(int first, int slot) const
{
    // Scrolling can put first far past the rows, so the sum is made in long long and anything
    // outside the list becomes -1, which ends the caller's walk. With a header and five data rows
    // (size 6) and first = 4, slot 0 gives 0, slot 1 gives 5 and slot 2 gives -1.
    const int size = static_cast<int>(m_Rows.size());
    if (IsTable() && HasHeaderRow() && slot == 0) return 0;
    const long long index = static_cast<long long>(first) + slot;
    return index >= 0 && index < size ? static_cast<int>(index) : -1;
}

// Works in dependent steps: the header row is added or dropped, items are measured, columns are
// stretched, widths are copied into rows and cells, and the counts that bound the scroll position
// come last. Without force it returns at once while nothing is marked dirty, so the getters can
// call it freely.
void UIListWidget::UpdateLayout(bool force)
{
    if (!force && !m_LayoutDirty) return;
    m_LayoutDirty = false;

    if (HeadersOn()) {
        if (!HasHeaderRow()) m_Rows.insert(m_Rows.begin(), NewRow(true));
    } else if (HasHeaderRow()) {
        // The list owns its rows through plain pointers, so the header is deleted while front()
        // still names it, then its slot is erased.
        delete m_Rows.front();
        m_Rows.erase(m_Rows.begin());
    }

    // MeasureItem only ever raises a size, so automatic sizes restart from zero; otherwise a
    // column could not shrink after its longest text was replaced. Fixed sizes keep what was set.
    if (!HasFlag(LF_FIXED_ROW_HEIGHT)) m_RowHeight = 0.0f;
    if (!HasFlag(LF_FIXED_COLUMN_WIDTH))
        for (Column& column : m_Columns) column.m_Width = 0.0f;

    const bool variable = IsTable() && HasFlag(LF_VARIABLE_HEIGHT);
    for (Row* row : m_Rows) {
        // The reference picks where the maximum gathers: in the row itself, or in m_RowHeight,
        // where the tallest item of the whole list sets the height for all rows.
        float& height = variable ? row->m_Height : m_RowHeight;
        if (variable) height = 0.0f;
        // The row is itself the item of column 0, so at least one column must exist before any row
        // is measured.
        MeasureItem(*row, m_Columns[0].m_Width, height);
        if (!IsTable()) continue;
        // Cell j belongs to column j + 1. Cells beyond the last column are not measured, and
        // further down they get width 0.
        for (size_t j = 0; j < row->m_Cells.size() && j + 1 < m_Columns.size(); ++j)
            MeasureItem(row->m_Cells[j], m_Columns[j + 1].m_Width, height);
    }

    // Automatic columns that leave room are widened in proportion, while columns already too wide
    // stay as they are. Widths 100 and 200 without spacing in a list 600 wide are doubled to 200
    // and 400.
    if (!HasFlag(LF_FIXED_COLUMN_WIDTH)) {
        float total = 0.0f;
        for (size_t i = 0; i < m_Columns.size(); ++i) total += m_Columns[i].m_Width + (i > 0 ? m_ColumnSpacing : 0.0f);
        if (total > 0.0f && total < m_Size.x)
            for (Column& column : m_Columns) column.m_Width *= m_Size.x / total;
    }

    // Outside a table the cell width follows from the row height, so this has to wait until every
    // item has been measured.
    const float cellWidth = m_RowHeight * g_AspectHW;
    for (Row* row : m_Rows) {
        if (IsTable()) {
            row->m_Width = m_Columns[0].m_Width;
            for (size_t j = 0; j < row->m_Cells.size(); ++j)
                row->m_Cells[j].m_Width = j + 1 < m_Columns.size() ? m_Columns[j + 1].m_Width : 0.0f;
        } else {
            row->m_Width = cellWidth;
        }
    }

    if (IsGrid()) {
        // The most cells of this width that fit side by side, at least one.
        int count = 1;
        // Each cell after the first brings one gap with it. The check on step avoids a division by
        // zero when the rows have no height, and a cell wider than the list leaves the count at
        // one.
        const float step = cellWidth + m_ColumnSpacing;
        if (step > 0.0f && cellWidth <= m_Size.x) {
            const float fit = std::floor((m_Size.x - cellWidth) / step);
            // For width 100, cell 20 and spacing 5, fit is floor(80 / 25) = 3 and the count 4,
            // taking 95. The cap keeps the cast within int, and the two loops correct a count that
            // float rounding put one off.
            count = 1 + static_cast<int>(std::min(fit, 4096.0f));
            while (count > 1 && count * cellWidth + (count - 1) * m_ColumnSpacing > m_Size.x) --count;
            while (count < 4096 && (count + 1) * cellWidth + count * m_ColumnSpacing <= m_Size.x) ++count;
        }
        m_ColumnCount = count;
        const int items = static_cast<int>(m_Rows.size());
        // Rounds up so that a partly filled last line counts: 10 items at 4 per line give 13 / 4 =
        // 3. No items give 0, and count is at least 1 here.
        m_RowCount = (items + count - 1) / count;
    } else {
        m_RowCount = GetItemC();
    }

    // Rows may have gone since the last layout, so the position is pulled back to the last row, or
    // to 0 when the list is empty.
    m_FirstVisibleRow = std::max(0, std::min(m_FirstVisibleRow, std::max(m_RowCount - 1, 0)));
    m_FirstVisibleColumn = std::max(0, std::min(m_FirstVisibleColumn, std::max(m_ColumnCount - 1, 0)));
}

// width and height are running maxima that the caller passes in by reference, normally a column's
// width and a row's height; the item raises them where it needs more.
void UIListWidget::MeasureItem(Item& item, float& width, float& height)
{
    // A fixed size counts as fixed only once it is above zero, so one that was not set yet is
    // still measured from the content.
    const bool fixedHeight = height > 0.0f && HasFlag(LF_FIXED_ROW_HEIGHT);
    const bool fixedWidth = width > 0.0f && HasFlag(LF_FIXED_COLUMN_WIDTH);
    if (fixedHeight && fixedWidth) return;
    math::Vec2 size(0.0f, 0.0f);
    if (item.m_Icon.IsLoaded()) size = item.m_Icon.GetSize();
    if (!item.m_Text.empty() && (IsTable() || !HasFlag(LF_DISABLE_TEXT))) {
        UIText& text = item.m_TextObject;
        Font* font = text.GetFont();
        const float line = font ? font->GetHeight() : 0.0f;
        // The rectangle has to be set before Layout, and the text size read after it. An unfixed
        // side gets the whole list's extent as its limit.
        text.SetRect(math::Vec2(0.0f, 0.0f),
                     math::Vec2(fixedWidth ? width : m_Size.x, fixedHeight ? height : m_Size.y));
        text.Layout();
        const math::Vec2& extent = text.GetTextSize();
        const math::Vec2& border = text.GetBorderSize();
        // Icon and text share the width but add up in height. A 32 by 32 icon over text of 50 by
        // 16 with border 2 and line height 14 needs 54 by 52.
        size.x = std::max(size.x, extent.x + 2.0f * border.x);
        // The icon stands above the text.
        size.y += std::max(line, extent.y + 2.0f * border.y);
    }
    if (!fixedWidth) width = std::max(width, size.x);
    if (!fixedHeight) height = std::max(height, size.y);
}

void UIListWidget::RenderItem(Item& item, const math::Vec2& pos, const math::Vec2& size, int column)
{
    // The column's own alignment places the icon; the item's overrides
    // align only its text.
    const Column* record = GetColumn(column);
    // Without a column record the icon is centred both ways.
    const int32_t hJust = record ? record->m_HJust : UIText::HJUST_CENTER;
    const int32_t vJust = record ? record->m_VJust : UIText::VJUST_CENTER;

    Font* font = nullptr;
    float line = 0.0f;
    // The same condition as in MeasureItem, so text that took no room in the layout is not drawn.
    // line then stays 0 and the icon is placed as if alone.
    if (!item.m_Text.empty() && (IsTable() || !HasFlag(LF_DISABLE_TEXT))) {
        font = item.m_TextObject.GetFont();
        if (font) line = font->GetHeight();
    }

    const bool icon = item.m_Icon.IsLoaded();
    float iconHeight = 0.0f;
    if (icon) {
        const math::Vec2 iconSize = item.m_Icon.GetSize();
        iconHeight = iconSize.y;
        float x = pos.x + (size.x - iconSize.x) * 0.5f;
        if (hJust == UIText::HJUST_LEFT)
            x = pos.x;
        else if (hJust == UIText::HJUST_RIGHT)
            x = pos.x + size.x - iconSize.x;
        // Icon and one text line are centred as a block: in a cell 100 high, an icon of 40 and a
        // line of 20 put the icon 20 below the top.
        float y = pos.y + (size.y - iconSize.y - line) * 0.5f;
        if (vJust == UIText::VJUST_TOP)
            y = pos.y;
        else if (vJust == UIText::VJUST_BOTTOM)
            y = pos.y + size.y - iconSize.y - line;
        item.m_Icon.SetPos(math::Vec2(x, y));
        item.m_Icon.Render();
    }
    // font is null for an empty text, for text switched off outside a table and for a text object
    // without a font; in each case the icon is all there is to draw.
    if (!font) return;
    UIText& text = item.m_TextObject;
    text.SetColor(item.m_Color);
    if (icon)
        text.SetRect(math::Vec2(pos.x, pos.y + iconHeight), math::Vec2(size.x, line));
    else
        text.SetRect(pos, size);
    text.Render();
}

// With both set, the plain function runs before the delegate. Render goes on using the row after
// these calls, so a callback must not delete it or change the list's rows or cells.
void UIListWidget::CallRowDraw(RowDrawFunction function, uintptr_t user, const RowDrawDelegate& delegate, Row* row,
                               const math::Vec2& first, const math::Vec2& second)
{
    if (function) function(row, first, second, this, user);
    if (delegate.IsBound()) delegate(row, first, second, this);
}

bool UIListWidget::Render(bool force)
{
    util::ProfileScope scope("UIListWidget_Render");
    if (!UIWidget::Render(force)) return false;
    const math::Vec2 p = m_Pos;
    const math::Vec2 e = m_Pos + m_Size;
    math::Vec2 cur = p;
    math::Vec2 cell(-1.0f, -1.0f);
    // Heights and widths are read right below, so a pending layout has to run first.
    if (m_LayoutDirty) UpdateLayout(false);
    cell.y = m_RowHeight;

    if (IsGrid()) {
        m_FirstVisibleRow = std::min(m_FirstVisibleRow, m_RowCount);
        m_FirstVisibleColumn = 0;
        // The scroll position counts grid rows, not items: row 2 with 4 cells per row starts at
        // item 8.
        const size_t start = static_cast<size_t>(m_FirstVisibleRow) * static_cast<size_t>(m_ColumnCount);
        int inLine = 0;
        for (size_t i = start; i < m_Rows.size(); ++i) {
            Row* item = m_Rows[i];
            cell.x = item->m_Width;
            // A row that would cross the bottom edge is left out whole, and drawing ends there.
            if (e.y - cell.y < cur.y) break;
            CallRowDraw(m_pPreDrawFunction, m_PreDrawUser, m_PreDrawDelegate, item, cur, cell);
            RenderItem(*item, cur, cell, 0);
            CallRowDraw(m_pPostDrawFunction, m_PostDrawUser, m_PostDrawDelegate, item, cur, cur + cell);
            cur.x = cur.x + cell.x + m_ColumnSpacing;
            // The layout's count of cells per grid row decides the wrap, so
            // the hit test finds every cell where it is drawn.
            if (++inLine >= m_ColumnCount) {
                inLine = 0;
                cur.x = p.x;
                cur.y = cur.y + cell.y + m_RowSpacing;
            }
        }
        return true;
    }

    // SetVScroll bounds the position only from below and does not mark the layout dirty, so the
    // upper bound is applied again here.
    m_FirstVisibleRow = std::min(m_FirstVisibleRow, GetItemC());
    for (int slot = 0;; ++slot) {
        const int index = ListIndexOfSlot(m_FirstVisibleRow, slot);
        if (index < 0) break;
        Row* row = m_Rows[static_cast<size_t>(index)];
        cell.y = HeightOf(*row);
        if (e.y - cell.y < cur.y) break;
        // Columns run from 0, the row itself, to m_Cells.size(), so this keeps the column within
        // what the row holds.
        m_FirstVisibleColumn = std::min(m_FirstVisibleColumn, static_cast<int>(row->m_Cells.size()));
        // A table scrolled sideways starts at its first visible column.
        Item* first = ItemOfColumn(*row, m_FirstVisibleColumn);
        cell.x = first->m_Width;
        CallRowDraw(m_pPreDrawFunction, m_PreDrawUser, m_PreDrawDelegate, row, cur, math::Vec2(e.x, cur.y + cell.y));
        RenderItem(*first, cur, cell, m_FirstVisibleColumn);
        // Cell j is column j + 1, so the loop begins just after the item already drawn: with first
        // visible column 2 it starts at cell 2, which is column 3.
        for (size_t j = static_cast<size_t>(m_FirstVisibleColumn); j < row->m_Cells.size(); ++j) {
            Item& item = row->m_Cells[j];
            cur.x = cur.x + cell.x + m_ColumnSpacing;
            cell.x = item.m_Width;
            // The first cell that does not fit ends the row, even if a later one is narrower. The
            // first visible item is drawn before this test, so it shows at any width.
            if (e.x - cell.x < cur.x) break;
            RenderItem(item, cur, cell, static_cast<int>(j) + 1);
        }
        // The cell loop has moved cur.x to the right, so the row's left edge is taken from p.x
        // again.
        CallRowDraw(m_pPostDrawFunction, m_PostDrawUser, m_PostDrawDelegate, row, math::Vec2(p.x, cur.y),
                    math::Vec2(e.x, cur.y + cell.y));
        cur.x = p.x;
        cur.y = cur.y + cell.y + m_RowSpacing;
    }
    return true;
}

// Gives the row or grid cell under the point, not the single table cell, and null for gaps, for
// space without rows and for points outside the list. The layout is brought up to date first,
// since the walk depends on its sizes.
UIListWidget::Item* UIListWidget::HitTest(const math::Vec2& point, bool includeHeader)
{
    const math::Vec2 p = m_Pos;
    const math::Vec2 e = m_Pos + m_Size;
    if (point.x < p.x || point.y < p.y || point.x > e.x || point.y > e.y) return nullptr;
    UpdateLayout(false);

    if (IsGrid()) {
        const int first = std::min(m_FirstVisibleRow, m_RowCount);
        const size_t start = static_cast<size_t>(first) * static_cast<size_t>(m_ColumnCount);
        float y = p.y;
        for (int r = 0; r < m_RowCount; ++r) {
            if (e.y - m_RowHeight < y) return nullptr;
            float x = p.x;
            for (int c = 0; c < m_ColumnCount; ++c) {
                const size_t index = start + static_cast<size_t>(r) * m_ColumnCount + static_cast<size_t>(c);
                if (index >= m_Rows.size()) return nullptr;
                Row* item = m_Rows[index];
                const float w = item->m_Width;
                // Both edges count as inside, so with no spacing a point on a shared edge goes to
                // the cell tested first.
                if (point.x >= x && point.x <= x + w && point.y >= y && point.y <= y + m_RowHeight) return item;
                x = x + w + m_ColumnSpacing;
            }
            y = y + m_RowHeight + m_RowSpacing;
        }
        return nullptr;
    }

    const int first = std::min(m_FirstVisibleRow, GetItemC());
    float y = p.y;
    for (int slot = 0;; ++slot) {
        const int index = ListIndexOfSlot(first, slot);
        if (index < 0) return nullptr;
        Row* row = m_Rows[static_cast<size_t>(index)];
        const float h = HeightOf(*row);
        // A row that is not drawn is not hit either.
        if (e.y - h < y) return nullptr;
        // Only y is compared, so the blank space right of the last column still hits the row. The
        // header takes the hit but yields null unless the caller asked for it.
        if (point.y >= y && point.y <= y + h) return row->m_Header && !includeHeader ? nullptr : row;
        y = y + h + m_RowSpacing;
    }
}

// A negative last means up to the end of the list.
float UIListWidget::GetRowsHeight(int first, int last)
{
    UpdateLayout(false);
    if (IsTable() && HasFlag(LF_VARIABLE_HEIGHT)) {
        float total = 0.0f;
        for (int slot = 0;; ++slot) {
            const long long i = static_cast<long long>(first) + slot;
            if (last >= 0 && i > last) break;
            const int index = ListIndexOfSlot(first, slot);
            if (index < 0) break;
            total += m_Rows[static_cast<size_t>(index)]->m_Height;
            if (i > 0) total += m_RowSpacing;
        }
        return total;
    }
    const int n = last < 0 ? static_cast<int>(m_Rows.size()) : last - first + 1;
    // Gaps lie only between rows: 3 rows of 20 with spacing 4 give 60 + 8 = 68. The max keeps an
    // empty list from subtracting a gap.
    return static_cast<float>(n) * m_RowHeight + m_RowSpacing * static_cast<float>(std::max(n - 1, 0));
}

float UIListWidget::GetColumnsWidth(int first, int last)
{
    UpdateLayout(false);
    float total = 0.0f;
    for (int i = std::max(first, 0); i < static_cast<int>(m_Columns.size()) && (last < 0 || i <= last); ++i) {
        total += m_Columns[static_cast<size_t>(i)].m_Width;
        if (i > 0) total += m_ColumnSpacing;
    }
    return total;
}

// includeHeader matters only with variable heights, where the row has to be looked up; a row that
// is not found gives 0.
float UIListWidget::GetRowHeight(int row, bool includeHeader)
{
    UpdateLayout(false);
    if (!(IsTable() && HasFlag(LF_VARIABLE_HEIGHT))) return m_RowHeight;
    const Item* item = GetItem(row, -1, includeHeader);
    return item ? item->GetOwningRow()->m_Height : 0.0f;
}

// Ignored unless the layout keeps m_RowHeight as set; in automatic mode the next layout would
// reset it, and with variable heights a table reads its rows instead.
void UIListWidget::SetRowHeight(float height)
{
    if (HasFlag(LF_FIXED_ROW_HEIGHT) && !HasFlag(LF_VARIABLE_HEIGHT)) m_RowHeight = height;
}

// Fixed widths come straight from the column record without a layout. Automatic ones are read from
// the first row, and in a grid any column number gives the cell width.
float UIListWidget::GetColumnWidth(int column)
{
    if (HasFlag(LF_FIXED_COLUMN_WIDTH)) {
        const Column* record = GetColumn(column);
        return record ? record->m_Width : 0.0f;
    }
    UpdateLayout(false);
    if (m_Rows.empty()) return 0.0f;
    Row& row = *m_Rows.front();
    if (column < 1 || IsGrid()) return row.m_Width;
    if (column <= static_cast<int>(row.m_Cells.size())) return row.m_Cells[static_cast<size_t>(column - 1)].m_Width;
    return 0.0f;
}

// Automatic widths are measured anew by each layout, so a width set here would be lost and the
// call is ignored. The layout is marked dirty because rows and cells hold copies of the column
// widths.
void UIListWidget::SetColumnWidth(float width, int column)
{
    if (!HasFlag(LF_FIXED_COLUMN_WIDTH)) return;
    if (column >= 0 && column < static_cast<int>(m_Columns.size())) m_Columns[static_cast<size_t>(column)].m_Width = width;
    m_LayoutDirty = true;
}

void UIListWidget::SetRowSpacing(float spacing)
{
    m_RowSpacing = spacing;
    m_LayoutDirty = true;
}

// The spacing enters the column stretching and the number of grid cells per row, so both have to
// be worked out again.
void UIListWidget::SetColumnSpacing(float spacing)
{
    m_ColumnSpacing = spacing;
    m_LayoutDirty = true;
}

void UIListWidget::RefreshText()
{
    UIWidget::RefreshText();
    for (Row* row : m_Rows) {
        row->m_TextObject.Layout();
        for (Item& cell : row->m_Cells) cell.m_TextObject.Layout();
    }
}

void UIListWidget::RefreshFont()
{
    UIWidget::RefreshFont();
    for (Row* row : m_Rows) {
        // Setting the font under its own name makes the text object take it up again. The new font
        // may have another line height, hence the dirty layout below.
        row->m_TextObject.SetFont(row->m_TextObject.GetFontName());
        for (Item& cell : row->m_Cells) cell.m_TextObject.SetFont(cell.m_TextObject.GetFontName());
    }
    m_LayoutDirty = true;
}

void UIListWidget::ReloadLocalizedImages()
{
    UIWidget::ReloadLocalizedImages();
    for (Row* row : m_Rows) {
        row->m_Icon.ReloadLocalized();
        for (Item& cell : row->m_Cells) cell.m_Icon.ReloadLocalized();
    }
    // A localized image may differ in size from the one it replaces, and MeasureItem takes the
    // icon's size into the row height and column width.
    m_LayoutDirty = true;
}

}  // namespace ui
