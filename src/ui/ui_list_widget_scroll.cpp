// The list over time and under the mouse: the tick with its two-way link to
// a horizontal and a vertical slider of the panel, the scroll position, and
// row selection with its callbacks.
#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/live_widgets.h"
#include "ui/ui_list_widget.h"
#include "ui/ui_slider.h"
#include "util/profiler.h"

namespace ui {

namespace {

int TruncateToInt(float value)
{
    if (!(value > 0.0f)) return 0;
    return value >= static_cast<float>(INT_MAX / 2) ? INT_MAX / 2 : static_cast<int>(value);
}

int RoundToInt(float value)
{
    const float rounded = std::floor(value + 0.5f);
    if (!(rounded > static_cast<float>(INT_MIN / 2))) return INT_MIN / 2;
    return rounded >= static_cast<float>(INT_MAX / 2) ? INT_MAX / 2 : static_cast<int>(rounded);
}

}  // namespace

// ---- the tick and the sliders ----

bool UIListWidget::Tick(float dt)
{
    util::ProfileScope scope("UIListWidget_Tick");
    // The sliders are looked up at the first tick, once the whole panel exists.
    if (m_ScrollBarLinks.m_Pending) LinkSliders();
    if (!UIWidget::Tick(dt)) return false;
    for (Row* row : m_Rows) {
        row->m_Icon.Tick(dt);
        if (IsTable())
            for (Item& cell : row->m_Cells) cell.m_Icon.Tick(dt);
    }
    TickSliders();
    return true;
}

void UIListWidget::LinkSliders()
{
    UIWidget* root = this;
    while (root->GetParent()) root = root->GetParent();
    const ScrollBarLinks& links = m_ScrollBarLinks;
    if (!links.m_HorzName.empty() && HasFlag(LF_SCROLL_HORZ))
        m_pHorzSlider = dynamic_cast<UISlider*>(root->GetWidgetByNameAndType(links.m_HorzName, WT_SLIDER));
    if (!links.m_VertName.empty() && HasFlag(LF_SCROLL_VERT)) {
        UIWidget* widget = root->GetWidgetByName(links.m_VertName);
        if (widget && widget->GetWidgetType() == WT_VERSLIDER) m_pVertSlider = dynamic_cast<UIVerSlider*>(widget);
    }
    LiveWidgets<UIListWidget>::Links(this, m_pHorzSlider, m_pVertSlider);
    ResetSliders();
    m_ScrollBarLinks.m_Pending = false;
}

// A slider the user moved scrolls the list; a list that changed (last value
// -1) moves its slider, which fires nothing.
void UIListWidget::TickSliders()
{
    if (m_pVertSlider && HasFlag(LF_SCROLL_VERT)) {
        float value = m_pVertSlider->GetSlider();
        if (value != m_LastVertValue) {
            const int total = IsGrid() ? GetRowC() : GetItemC();
            int span = total - GetMaxVisibleRows(m_FirstVisibleRow);
            // The header takes one of the visible slots.
            if (HeadersOn()) ++span;
            if (m_LastVertValue < 0.0f) {
                value = span > 0 ? static_cast<float>(m_FirstVisibleRow) / static_cast<float>(span) : 0.0f;
                m_pVertSlider->SetSlider(value);
            } else {
                SetVScroll(RoundToInt(static_cast<float>(span) * value), true);
            }
            m_LastVertValue = value;
        }
    }
    if (m_pHorzSlider && HasFlag(LF_SCROLL_HORZ) && IsTable()) {
        float value = m_pHorzSlider->GetSlider();
        if (value != m_LastHorzValue) {
            const int span = GetColumnC() - GetMaxVisibleCols(m_FirstVisibleColumn);
            if (m_LastHorzValue < 0.0f) {
                value = span > 0 ? static_cast<float>(m_FirstVisibleColumn) / static_cast<float>(span) : 0.0f;
                m_pHorzSlider->SetSlider(value);
            } else {
                SetHScroll(RoundToInt(static_cast<float>(span) * value), true);
            }
            m_LastHorzValue = value;
        }
    }
}

void UIListWidget::ResetSliders()
{
    m_LastHorzValue = -1.0f;
    m_LastVertValue = -1.0f;
}

// ---- scrolling ----

void UIListWidget::SetVScroll(int amount, bool absolute)
{
    if (!HasFlag(LF_SCROLL_VERT)) return;
    m_FirstVisibleRow = std::max(0, absolute ? amount : m_FirstVisibleRow + amount);
}

void UIListWidget::SetHScroll(int amount, bool absolute)
{
    if (IsGrid() || !HasFlag(LF_SCROLL_HORZ)) return;
    m_FirstVisibleColumn = std::max(0, absolute ? amount : m_FirstVisibleColumn + amount);
}

int UIListWidget::GetFirstVisibleRow()
{
    UpdateLayout(false);
    return m_FirstVisibleRow;
}

int UIListWidget::GetFirstVisibleColumn()
{
    UpdateLayout(false);
    return m_FirstVisibleColumn;
}

int UIListWidget::GetMaxVisibleRows(int first)
{
    UpdateLayout(false);
    if (!(IsTable() && HasFlag(LF_VARIABLE_HEIGHT)))
        return m_RowHeight > 0.0f ? TruncateToInt(m_Size.y / (m_RowHeight + m_RowSpacing)) : 0;
    float room = m_Size.y;
    int count = 0;
    for (int slot = 0;; ++slot) {
        const int index = ListIndexOfSlot(first, slot);
        if (index < 0) break;
        room -= m_Rows[static_cast<size_t>(index)]->m_Height + m_RowSpacing;
        if (room < 0.0f) break;
        ++count;
    }
    return count;
}

int UIListWidget::GetMaxVisibleCols(int first)
{
    UpdateLayout(false);
    first = std::max(first, 0);
    float sum = 0.0f;
    for (int count = 0;; ++count) {
        const size_t column = static_cast<size_t>(first) + static_cast<size_t>(count);
        if (column >= m_Columns.size()) return count;
        sum += m_ColumnSpacing + m_Columns[column].m_Width;
        if (m_Size.x < sum) return count;
    }
}

// The smallest first visible row from which every row to the end fits,
// counted in the units the scroll position uses (data rows, grid rows).
int UIListWidget::ScrollToEnd()
{
    if (!HasFlag(LF_SCROLL_VERT) || m_Rows.empty()) return 0;
    UpdateLayout(false);
    const int last = (IsGrid() ? m_RowCount : GetItemC()) - 1;
    int first = last;
    int need = IsTable() && HasHeaderRow() ? 2 : 1;
    while (first > 0) {
        if (GetMaxVisibleRows(first) < need) {
            ++first;
            break;
        }
        --first;
        ++need;
    }
    m_FirstVisibleRow = std::max(0, std::min(first, last));
    return m_FirstVisibleRow;
}

// ---- selection ----

// Any button's release over a row selects it; the row's state is set
// before the widget's own release event runs, so its script reads the new
// selection. A hidden or inactive list selects nothing.
bool UIListWidget::OnMouseUp(const math::Vec2& pos, int button)
{
    if (m_IsActive && m_IsVisible) {
        if (Item* item = HitTest(pos, false)) {
            if (!HasFlag(LF_MULTI_SELECT)) ClearAllSelectedItems();
            Row* row = item->GetOwningRow();
            row->m_Selection = row->IsSelected() ? -1 : 0;
            const bool selected = row->IsSelected();
            if (m_pSelectFunction) m_pSelectFunction(item, selected, this, m_SelectUser);
            if (m_SelectDelegate.IsBound()) m_SelectDelegate(item, selected, this);
        }
    }
    return UIWidget::OnMouseUp(pos, button);
}

void UIListWidget::ClearAllSelectedItems()
{
    for (Row* row : m_Rows) row->m_Selection = -1;
}

void UIListWidget::SetItemSelected(int row, int column, bool on)
{
    Item* item = GetItem(row, column, false);
    if (!item) return;
    Row* owner = item->GetOwningRow();
    if (owner->IsSelected() == on) return;
    if (on && !HasFlag(LF_MULTI_SELECT)) ClearAllSelectedItems();
    owner->m_Selection = on ? std::max(column, 0) : -1;
}

int UIListWidget::GetSelectedItems(std::vector<Row*>& rows)
{
    for (Row* row : m_Rows)
        if (row->IsSelected() && !row->m_Header) rows.push_back(row);
    return static_cast<int>(rows.size());
}

int UIListWidget::GetSelectedRows(std::vector<int>& rows)
{
    const int skip = IsTable() && HasHeaderRow() ? 1 : 0;
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (m_Rows[i]->IsSelected() && !m_Rows[i]->m_Header) rows.push_back(static_cast<int>(i) - skip);
    return static_cast<int>(rows.size());
}

// ---- engine-side callbacks ----

void UIListWidget::SetSelectFunction(SelectFunction function, uintptr_t user)
{
    m_pSelectFunction = function;
    m_SelectUser = user;
}

void UIListWidget::SetRowPreDrawFunction(RowDrawFunction function, uintptr_t user)
{
    m_pPreDrawFunction = function;
    m_PreDrawUser = user;
}

void UIListWidget::SetRowPostDrawFunction(RowDrawFunction function, uintptr_t user)
{
    m_pPostDrawFunction = function;
    m_PostDrawUser = user;
}

}  // namespace ui
