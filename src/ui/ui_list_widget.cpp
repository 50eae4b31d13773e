// The list's contents: construction, panel keys, copies, and the editing
// operations and queries on rows, items and columns.
#include "ui/ui_list_widget.h"

#include <cstring>
#include <vector>

#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/live_widgets.h"
#include "ui/ui_slider.h"
#include "util/log.h"
#include "util/text_case.h"

namespace ui {

namespace {

uint32_t PackVec4(const math::Vec4& c) { return PackColor(c.x, c.y, c.z, c.w); }

// The per-column keys end in the column's number counted from 1.
std::string ColumnKey(const char* prefix, int column) { return prefix + lang::FormatNumber(column + 1, false); }

// A clone drives the same sliders as its original, so the destruction of a
// slider clears the links of every list.
using Lists = LiveWidgets<UIListWidget>;

}  // namespace

// ---- items ----

UIListWidget::Row* UIListWidget::Item::GetOwningRow()
{
    // A null m_pOwnerRow marks the item as a row itself, and only then is the downcast valid. A
    // cell must therefore have its owner set before anything asks for its row; InitItem and
    // CopyItemInto do that as their first step.
    return m_pOwnerRow ? m_pOwnerRow : static_cast<Row*>(this);
}

const UIListWidget::Row* UIListWidget::Item::GetOwningRow() const
{
    return m_pOwnerRow ? m_pOwnerRow : static_cast<const Row*>(this);
}

// ---- construction ----

UIListWidget::UIListWidget(UIWidget* parent, const std::string& name, int listType, uint32_t flags)
    : UIWidget(parent, name),
      m_ListType(listType),
      m_ColumnSpacing(5.0f / static_cast<float>(g_ScreenW)),
      m_RowSpacing(5.0f / static_cast<float>(g_ScreenH)),
      m_Flags(flags),
      m_pSortFunction(&UIListWidget::CompareItemText)
{
    m_WidgetType = WT_LIST;
    m_ColumnFont = GetFont();
    m_DataFont = GetFont();
    // The first column exists from the start. The row object itself serves as its item, so a row
    // needs cells only from column 1 on.
    m_Columns.push_back(Column());
}

UIListWidget::~UIListWidget()
{
    // Leaves the registry before the rows go, so that ForgetWidget no longer reaches this list.
    Lists::Remove(this);
    DeleteRows();
}

// Clears whichever slider pointers name the widget and registers the list again with what is left,
// so the registry matches the fields. Both pointers are tested because one slider may serve both
// directions.
void UIListWidget::ForgetWidget(UIWidget* widget)
{
    if (!widget) return;
    for (UIListWidget* list : Lists::HoldersOf(widget)) {
        if (list->m_pHorzSlider == widget) list->m_pHorzSlider = nullptr;
        if (list->m_pVertSlider == widget) list->m_pVertSlider = nullptr;
        Lists::Links(list, list->m_pHorzSlider, list->m_pVertSlider);
    }
}

// Frees the rows, header included, and with them the cells they hold. Counts, scroll position and
// the dirty flag are left to the caller; ClearList resets them.
void UIListWidget::DeleteRows()
{
    for (Row* row : m_Rows) delete row;
    m_Rows.clear();
}

bool UIListWidget::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    if (!UIWidget::Init(name, pos, size)) return false;
    ClearList();
    UpdateLayout(false);
    return true;
}

// Anything but "grid", in whatever letter case, means a table, so a misspelt type loads as a table
// too.
int UIListWidget::ListTypeFromString(const std::string& name)
{
    return util::EqualNoCase(name, "grid") ? LT_GRID : LT_TABLE;
}

const char* UIListWidget::ListTypeToString(int type) { return type == LT_GRID ? "grid" : "table"; }

bool UIListWidget::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    // The constructor's flags are dropped and rebuilt from the panel's keys. The list type follows
    // at once because IsTable decides below which keys are read.
    m_Flags = 0;
    m_ListType = ListTypeFromString(script::GetString(table, "ListType", "table"));
    m_RowSpacing = script::GetFloat(table, "RowSpacing", 5.0f / static_cast<float>(g_ScreenH));
    m_ColumnSpacing = script::GetFloat(table, "ColumnSpacing", 5.0f / static_cast<float>(g_ScreenW));
    m_DataFont = script::GetString(table, "DataFont", GetFont());
    const math::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    m_DataColor = PackVec4(script::GetVec4(table, "DataColor", white));
    if (ReadFlag(table, "CanScrollVert", true)) m_Flags |= LF_SCROLL_VERT;
    if (ReadFlag(table, "CanSort", true)) m_Flags |= LF_CAN_SORT;
    // The Auto keys are the opposite of the flags they set: AutoRowHeight 0 gives
    // LF_FIXED_ROW_HEIGHT, and only then is RowHeight read further down.
    if (!ReadFlag(table, "AutoRowHeight", true)) m_Flags |= LF_FIXED_ROW_HEIGHT;
    if (ReadFlag(table, "EnableMultiSelect", false)) m_Flags |= LF_MULTI_SELECT;

    if (IsTable()) {
        m_ColumnFont = script::GetString(table, "ColumnFont", GetFont());
        m_ColumnColor = PackVec4(script::GetVec4(table, "ColumnColor", white));
        if (ReadFlag(table, "ColumnHeaders", false)) m_Flags |= LF_COLUMN_HEADERS;
        if (ReadFlag(table, "CanScrollHorz", false)) m_Flags |= LF_SCROLL_HORZ;
        if (!ReadFlag(table, "AutoColumnWidth", true)) m_Flags |= LF_FIXED_COLUMN_WIDTH;
        if (ReadFlag(table, "VariableHeight", false)) m_Flags |= LF_VARIABLE_HEIGHT;
        int columns = script::GetInt(table, "ColumnC", 1);
        if (columns > MAX_PANEL_COLUMNS) {
            // Every column costs a cell in every row; a stray number must not
            // make a list of millions of items.
            LOG_MSG(util::MSG_WARNING) << "List widget " << m_Name << ": ColumnC " << columns << " cut to "
                                       << MAX_PANEL_COLUMNS;
            columns = MAX_PANEL_COLUMNS;
        }
        // Counts from 1 because the constructor has made the first column: ColumnC 3 adds two, and
        // 1 or less adds none.
        for (int i = 1; i < columns; ++i) AddColumn(std::string());
    } else {
        if (ReadFlag(table, "DisableText", false)) m_Flags |= LF_DISABLE_TEXT;
    }

    // Only the name is noted here and m_Pending set; the slider pointers stay as they are.
    // SaveProperties falls back on the name while no slider is linked.
    if (HasFlag(LF_SCROLL_VERT)) {
        const std::string name = script::GetString(table, "VertScrollBar", "");
        if (!name.empty()) {
            m_ScrollBarLinks.m_VertName = name;
            m_ScrollBarLinks.m_Pending = true;
        }
    }
    if (HasFlag(LF_SCROLL_HORZ)) {
        const std::string name = script::GetString(table, "HorzScrollBar", "");
        if (!name.empty()) {
            m_ScrollBarLinks.m_HorzName = name;
            m_ScrollBarLinks.m_Pending = true;
        }
    }
    if (HasFlag(LF_FIXED_ROW_HEIGHT)) m_RowHeight = script::GetFloat(table, "RowHeight", 0.0f);

    if (IsTable()) {
        for (size_t i = 0; i < m_Columns.size(); ++i) {
            const int column = static_cast<int>(i);
            Column& record = m_Columns[i];
            if (HasFlag(LF_FIXED_COLUMN_WIDTH))
                record.m_Width = script::GetFloat(table, ColumnKey("ColumnWidth", column), 0.0f);
            const std::string hJust = script::GetString(table, ColumnKey("ColumnAlignH", column), "");
            if (!hJust.empty()) record.m_HJust = HJustFromString(hJust);
            const std::string vJust = script::GetString(table, ColumnKey("ColumnAlignV", column), "");
            if (!vJust.empty()) record.m_VJust = VJustFromString(vJust);
        }
    }
    // The titles wait for this layout: it brings the header row, and SetColumnTextW does nothing
    // without one.
    UpdateLayout(true);
    if (IsTable() && HasFlag(LF_COLUMN_HEADERS)) {
        const int columns = GetColumnC();
        for (int i = 0; i < columns; ++i) {
            const std::string title = script::GetString(table, ColumnKey("ColumnTitle", i), "");
            if (!title.empty()) SetColumnText(title, i);
        }
    }
    return true;
}

bool UIListWidget::SaveProperties(script::WriteLua& writer)
{
    // The titles are read from the header row, which may be waiting for a layout; without it they
    // would be saved as empty texts.
    UpdateLayout(false);
    writer.WriteString("ListType", ListTypeToString(m_ListType));
    writer.WriteFloat("RowSpacing", m_RowSpacing);
    writer.WriteFloat("ColumnSpacing", m_ColumnSpacing);
    writer.WriteString("DataFont", m_DataFont);
    writer.WriteVec4("DataColor", UnpackColor(m_DataColor));
    writer.WriteInt("CanScrollVert", HasFlag(LF_SCROLL_VERT) ? 1 : 0);
    writer.WriteInt("CanSort", HasFlag(LF_CAN_SORT) ? 1 : 0);
    writer.WriteInt("AutoRowHeight", HasFlag(LF_FIXED_ROW_HEIGHT) ? 0 : 1);
    writer.WriteInt("EnableMultiSelect", HasFlag(LF_MULTI_SELECT) ? 1 : 0);
    if (IsTable()) {
        writer.WriteString("ColumnFont", m_ColumnFont);
        writer.WriteVec4("ColumnColor", UnpackColor(m_ColumnColor));
        writer.WriteInt("ColumnHeaders", HasFlag(LF_COLUMN_HEADERS) ? 1 : 0);
        writer.WriteInt("CanScrollHorz", HasFlag(LF_SCROLL_HORZ) ? 1 : 0);
        writer.WriteInt("AutoColumnWidth", HasFlag(LF_FIXED_COLUMN_WIDTH) ? 0 : 1);
        writer.WriteInt("VariableHeight", HasFlag(LF_VARIABLE_HEIGHT) ? 1 : 0);
        writer.WriteInt("ColumnC", GetColumnC());
    } else {
        writer.WriteInt("DisableText", HasFlag(LF_DISABLE_TEXT) ? 1 : 0);
    }
    // A linked slider's present name comes first. A list saved before it is linked writes the name
    // it was given, so the link is not lost.
    if (HasFlag(LF_SCROLL_VERT))
        writer.WriteString("VertScrollBar", m_pVertSlider ? m_pVertSlider->GetName() : m_ScrollBarLinks.m_VertName);
    if (HasFlag(LF_SCROLL_HORZ))
        writer.WriteString("HorzScrollBar", m_pHorzSlider ? m_pHorzSlider->GetName() : m_ScrollBarLinks.m_HorzName);
    if (HasFlag(LF_FIXED_ROW_HEIGHT)) writer.WriteFloat("RowHeight", m_RowHeight);
    // Written under the same flags as Load reads them, so a fixed width is saved only when it
    // would be used again.
    if (IsTable()) {
        for (size_t i = 0; i < m_Columns.size(); ++i) {
            const int column = static_cast<int>(i);
            if (HasFlag(LF_COLUMN_HEADERS)) writer.WriteString(ColumnKey("ColumnTitle", column), GetColumnText(column));
            if (HasFlag(LF_FIXED_COLUMN_WIDTH)) writer.WriteFloat(ColumnKey("ColumnWidth", column), m_Columns[i].m_Width);
            writer.WriteString(ColumnKey("ColumnAlignH", column), HJustToString(m_Columns[i].m_HJust));
            writer.WriteString(ColumnKey("ColumnAlignV", column), VJustToString(m_Columns[i].m_VJust));
        }
    }
    return true;
}

// Runs on the list that receives the copy, so text owner, fonts and column records are the
// receiver's. The owner row goes in first because ApplyItemStyle asks for it. The item's width is
// not copied; Clone ends with a forced layout instead.
void UIListWidget::CopyItemInto(const Item& from, Item& to, Row* owner, int column)
{
    to.m_pOwnerRow = owner;
    to.m_Text = from.m_Text;
    to.m_IconName = from.m_IconName;
    to.m_Data = from.m_Data;
    to.m_HJust = from.m_HJust;
    to.m_VJust = from.m_VJust;
    to.m_Color = from.m_Color;
    ApplyItemStyle(to, column);
    to.m_TextObject.SetOwner(this);
    if (!to.m_Text.empty()) to.m_TextObject.SetText(to.m_Text);
    if (!to.m_IconName.empty()) {
        to.m_Icon.Create(to.m_IconName, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
        // The size is not among Create's arguments here, so the source's, perhaps set through
        // SetItemIcon, is put on afterwards.
        to.m_Icon.SetSize(from.m_Icon.GetSize());
    }
}

// A clone looks like its source: the colours come along with the texts.
UIWidget* UIListWidget::Clone()
{
    UIListWidget* clone = new UIListWidget(m_pParent, MakeCloneName(), m_ListType, m_Flags);
    CopyFrom(clone);
    clone->m_ColumnFont = m_ColumnFont;
    clone->m_DataFont = m_DataFont;
    clone->m_ColumnColor = m_ColumnColor;
    clone->m_DataColor = m_DataColor;
    clone->m_ColumnSpacing = m_ColumnSpacing;
    clone->m_RowSpacing = m_RowSpacing;
    clone->m_RowHeight = m_RowHeight;
    clone->m_ColumnCount = m_ColumnCount;
    // Fonts and column records must be in the clone before the rows are copied, since
    // ApplyItemStyle reads them from there. This also replaces the single column the constructor
    // made.
    clone->m_Columns = m_Columns;
    clone->m_ScrollBarLinks = m_ScrollBarLinks;
    clone->m_pHorzSlider = m_pHorzSlider;
    clone->m_pVertSlider = m_pVertSlider;
    // Both lists now point at the same sliders. Without this registration ForgetWidget would miss
    // the clone, which would keep a dangling pointer once a slider is gone.
    Lists::Links(clone, m_pHorzSlider, m_pVertSlider);
    clone->m_pSortFunction = m_pSortFunction;
    clone->m_SortUser = m_SortUser;
    clone->m_pSelectFunction = m_pSelectFunction;
    clone->m_SelectUser = m_SelectUser;
    clone->m_pPreDrawFunction = m_pPreDrawFunction;
    clone->m_PreDrawUser = m_PreDrawUser;
    clone->m_pPostDrawFunction = m_pPostDrawFunction;
    clone->m_PostDrawUser = m_PostDrawUser;
    clone->m_SelectDelegate = m_SelectDelegate;
    clone->m_PreDrawDelegate = m_PreDrawDelegate;
    clone->m_PostDrawDelegate = m_PostDrawDelegate;
    clone->m_LastHorzValue = m_LastHorzValue;
    clone->m_LastVertValue = m_LastVertValue;
    clone->m_FirstVisibleRow = 0;
    clone->m_FirstVisibleColumn = 0;
    clone->m_RowCount = 0;
    clone->m_LayoutDirty = true;
    for (const Row* source : m_Rows) {
        Row* row = new Row;
        // Set before the copy, because ApplyItemStyle chooses between column font and data font by
        // it.
        row->m_Header = source->m_Header;
        clone->m_Rows.push_back(row);
        clone->CopyItemInto(*source, *row, nullptr, 0);
        row->m_Cells.resize(source->m_Cells.size());
        for (size_t j = 0; j < source->m_Cells.size(); ++j)
            clone->CopyItemInto(source->m_Cells[j], row->m_Cells[j], row, static_cast<int>(j) + 1);
    }
    clone->UpdateLayout(true);
    return clone;
}

// ---- items and rows ----

void UIListWidget::ApplyItemStyle(Item& item, int column)
{
    const Row* row = item.GetOwningRow();
    item.m_TextObject.SetFont(row->m_Header ? m_ColumnFont : m_DataFont);
    const Column* record = GetColumn(column);
    // A column without a record gets the defaults of a fresh Column, so callers need not check the
    // index.
    const Column plain;
    if (!record) record = &plain;
    // An alignment of the item's own wins when it is 0 or more; a negative one means the column's
    // is used. An item with -1 in a column with 2 is therefore aligned by 2.
    item.m_TextObject.SetHJust(item.m_HJust >= 0 ? item.m_HJust : record->m_HJust);
    item.m_TextObject.SetVJust(item.m_VJust >= 0 ? item.m_VJust : record->m_VJust);
}

// Expects the row's m_Header to be set already, since the style depends on it; NewRow does so
// before its first call.
void UIListWidget::InitItem(Item& item, Row* owner, uint32_t color, int column)
{
    item.m_pOwnerRow = owner;
    item.m_Color = color;
    item.m_TextObject.SetOwner(this);
    ApplyItemStyle(item, column);
}

// The row is not in m_Rows yet; until the caller inserts it there, DeleteRows does not free it.
UIListWidget::Row* UIListWidget::NewRow(bool header)
{
    Row* row = new Row;
    row->m_Header = header;
    const uint32_t color = header ? m_ColumnColor : m_DataColor;
    InitItem(*row, nullptr, color, 0);
    if (IsTable()) {
        // The row object is column 0, so there is one cell fewer than columns: with m_ColumnCount
        // 3, m_Cells[0] is column 1 and m_Cells[1] is column 2. The test keeps a count below 1
        // from wrapping round in size_t.
        row->m_Cells.resize(m_ColumnCount > 1 ? static_cast<size_t>(m_ColumnCount - 1) : 0);
        for (size_t i = 0; i < row->m_Cells.size(); ++i) InitItem(row->m_Cells[i], row, color, static_cast<int>(i) + 1);
    }
    return row;
}

const UIListWidget::Column* UIListWidget::GetColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_Columns.size())) return nullptr;
    return &m_Columns[static_cast<size_t>(column)];
}

UIListWidget::Row* UIListWidget::GetRow(int listIndex)
{
    if (listIndex < 0 || listIndex >= static_cast<int>(m_Rows.size())) return nullptr;
    return m_Rows[static_cast<size_t>(listIndex)];
}

// With headers on, list index 0 is the header, so data row 2 is list index 3.
int UIListWidget::ListIndexOfDataRow(int row) const { return HeadersOn() ? row + 1 : row; }

// In a table a is the row and b the column; a column outside the cells falls back on the row's own
// item. In a grid a counts across and b counts lines: with 4 columns, a 2 and b 1 give index 6,
// while a negative b makes a the plain list index. Null means there is no such row or index.
UIListWidget::Item* UIListWidget::GetItem(int a, int b, bool includeHeader)
{
    if (IsTable()) {
        if (!includeHeader) a = ListIndexOfDataRow(a);
        Row* row = GetRow(a);
        if (!row) return nullptr;
        if (b >= 1 && b <= static_cast<int>(row->m_Cells.size())) return &row->m_Cells[static_cast<size_t>(b - 1)];
        return row;
    }
    // Widened to 64 bits so that the product cannot overflow before the range check.
    const long long index = b < 0 ? a : static_cast<long long>(a) + static_cast<long long>(b) * m_ColumnCount;
    if (index < 0 || index >= static_cast<long long>(m_Rows.size())) return nullptr;
    return m_Rows[static_cast<size_t>(index)];
}

// Unlike GetItem, a column beyond the cells gives null and not the row's item, so a title for a
// missing column is dropped and does not overwrite the first one.
UIListWidget::Item* UIListWidget::ItemOfColumn(Row& row, int column)
{
    if (column <= 0) return &row;
    if (column > static_cast<int>(row.m_Cells.size())) return nullptr;
    return &row.m_Cells[static_cast<size_t>(column - 1)];
}

// ---- inserting, sorting, deleting ----

int UIListWidget::InsertItem(const std::string& text, int position)
{
    return InsertItem(lang::ToUnicode(text), std::string(), math::Vec2(0.0f, 0.0f), position);
}

int UIListWidget::InsertItemW(const std::u16string& text, int position)
{
    return InsertItem(text, std::string(), math::Vec2(0.0f, 0.0f), position);
}

// Returns the data row the item landed in. A position of 0 or more names the data row to insert at
// and overrides sorting; a negative one sorts the item in, or puts it on top when the list does
// not sort.
int UIListWidget::InsertItem(const std::u16string& text, const std::string& iconName, const math::Vec2& iconSize,
                             int position)
{
    const bool header = HeadersOn();
    // After ClearList the header row comes back only with a layout; the new
    // row must go below it and report its data row.
    if (header && !HasHeaderRow()) UpdateLayout(false);

    Row* row = NewRow(false);
    // Text and icon name are in place before the sort function sees the row. Item data is not:
    // SetItemData needs the returned row, so a list sorted by data has to call ReSortList
    // afterwards.
    row->m_Text = text;
    row->m_IconName = iconName;

    const size_t n = m_Rows.size();
    size_t at = n;
    if (position < 0 && m_pSortFunction && HasFlag(LF_CAN_SORT)) {
        for (size_t i = header ? 1 : 0; i < n; ++i) {
            // The row goes in front of the first one it sorts before, or to the end, so among
            // equal rows the newest comes last. This relies on the rows being in order already.
            if (m_pSortFunction(row, m_Rows[i], this, m_SortUser) < 0) {
                at = i;
                break;
            }
        }
    } else if (position < 0) {
        at = header ? (n < 2 ? n : 1) : 0;
    } else if (static_cast<size_t>(position) >= n) {
        at = n;
    } else {
        // Skips the header and stops at the end. With a header and 3 data rows n is 4: position 1
        // gives index 2 and is reported as 1, position 3 gives index 4 and is reported as 3.
        at = header ? (static_cast<size_t>(position) + 1 < n ? static_cast<size_t>(position) + 1 : n)
                    : static_cast<size_t>(position);
    }
    m_Rows.insert(m_Rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    const int result = static_cast<int>(at) - (header ? 1 : 0);

    // The row is in the list by now, so it can be addressed by its data row; these calls hand text
    // and icon to the objects that draw them.
    if (!text.empty()) SetItemTextW(text, result, 0);
    if (!iconName.empty()) SetItemIcon(iconName, iconSize, result, 0);
    m_LastVertValue = -1.0f;
    m_LayoutDirty = true;
    return result;
}

// Negative when a sorts first. Digits compare as characters, so "10" comes before "9", and a text
// comes before a longer one that begins with it, as "ab" before "abc".
int UIListWidget::CompareItemText(Item* a, Item* b, UIListWidget*, uintptr_t)
{
    // By UTF-16 code unit, as wcscmp with two-byte characters orders.
    const std::u16string& x = a->m_Text;
    const std::u16string& y = b->m_Text;
    const size_t n = x.size() < y.size() ? x.size() : y.size();
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

// Only stores the function; the rows keep their order until ReSortList. A null function turns
// sorting off there and in InsertItem.
void UIListWidget::SetSortFunction(SortFunction function, uintptr_t user)
{
    m_pSortFunction = function;
    m_SortUser = user;
}

// Empties the list and inserts the rows again one by one, each in front of the first it sorts
// before, so equal rows keep their order. Row objects are moved and not copied, so item pointers
// stay valid. The number of comparisons can grow with the square of the row count.
void UIListWidget::ReSortList(bool force)
{
    if (!m_pSortFunction || !HasFlag(LF_CAN_SORT) || m_Rows.size() <= 1) return;
    const bool header = HasHeaderRow();
    if (header && m_Rows.size() <= 2) return;
    std::vector<Row*> pending;
    // From here on the sort function gets a list that holds only the rows placed so far, so it
    // must not look others up by index.
    pending.swap(m_Rows);
    size_t from = 0;
    // The header goes back first and the comparisons start behind it, so it takes no part in the
    // sort.
    if (header) {
        m_Rows.push_back(pending[0]);
        from = 1;
    }
    const size_t first = header ? 1 : 0;
    for (size_t k = from; k < pending.size(); ++k) {
        Row* row = pending[k];
        size_t at = m_Rows.size();
        for (size_t i = first; i < m_Rows.size(); ++i) {
            if (m_pSortFunction(row, m_Rows[i], this, m_SortUser) < 0) {
                at = i;
                break;
            }
        }
        m_Rows.insert(m_Rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
    // Without force the flag keeps its value, so a layout that is already due is not cancelled.
    m_LayoutDirty = m_LayoutDirty || force;
}

// Frees the row with its cells, which ends item and sprite pointers taken from it. A row outside
// the list is ignored.
void UIListWidget::DeleteItem(int row)
{
    const int index = IsTable() ? ListIndexOfDataRow(row) : row;
    if (index < 0 || index >= static_cast<int>(m_Rows.size())) return;
    delete m_Rows[static_cast<size_t>(index)];
    m_Rows.erase(m_Rows.begin() + index);
    m_LastVertValue = -1.0f;
    m_LayoutDirty = true;
}

// Stops at the header row, which keeps its titles; ClearList drops that row too.
void UIListWidget::DeleteAllItems()
{
    if (m_Rows.empty()) return;
    const size_t keep = HasHeaderRow() ? 1 : 0;
    while (m_Rows.size() > keep) {
        delete m_Rows.back();
        m_Rows.pop_back();
    }
    m_LastVertValue = -1.0f;
    m_LayoutDirty = true;
}

// A table keeps its columns, so rows inserted afterwards get their cells
// and the widths and alignments stay with them.
void UIListWidget::ClearList()
{
    DeleteRows();
    m_RowCount = 0;
    m_FirstVisibleRow = 0;
    m_FirstVisibleColumn = 0;
    m_LayoutDirty = true;
}

// ---- columns ----

bool UIListWidget::AddColumn(const std::string& title) { return AddColumnW(lang::ToUnicode(title)); }

// Gives each existing row, the header among them, a cell for the new column, so the rows stay in
// step with m_Columns. The cells may move in memory as their vector grows, which ends pointers
// into them from GetItem or GetItemSprite. A grid answers false and stays unchanged.
bool UIListWidget::AddColumnW(const std::u16string& title)
{
    if (IsGrid()) return false;
    m_Columns.push_back(Column());
    for (Row* row : m_Rows) {
        row->m_Cells.emplace_back();
        // After the append the size is the new cell's column number: a row that had 2 cells gets
        // column 3.
        InitItem(row->m_Cells.back(), row, row->m_Header ? m_ColumnColor : m_DataColor,
                 static_cast<int>(row->m_Cells.size()));
    }
    if (HasFlag(LF_COLUMN_HEADERS) && HasHeaderRow() && !title.empty())
        SetColumnTextW(title, static_cast<int>(m_Rows.front()->m_Cells.size()));
    ++m_ColumnCount;
    m_LastHorzValue = -1.0f;
    m_LayoutDirty = true;
    return true;
}

std::string UIListWidget::GetColumnText(int column) { return lang::FromUnicode(GetColumnTextW(column)); }

std::u16string UIListWidget::GetColumnTextW(int column)
{
    // Until a layout has made the header row, titles read as empty even with headers on.
    if (!HasFlag(LF_COLUMN_HEADERS) || !HasHeaderRow()) return std::u16string();
    const Item* item = ItemOfColumn(*m_Rows.front(), column);
    return item ? item->m_Text : std::u16string();
}

void UIListWidget::SetColumnText(const std::string& title, int column) { SetColumnTextW(lang::ToUnicode(title), column); }

void UIListWidget::SetColumnTextW(const std::u16string& title, int column)
{
    if (!HasFlag(LF_COLUMN_HEADERS) || !HasHeaderRow()) return;
    Row& header = *m_Rows.front();
    Item* item = ItemOfColumn(header, column);
    if (!item) return;
    const float h = HeightOf(header);
    item->m_Text = title;
    item->m_TextObject.SetOwner(this);
    // With a known width and height the title goes straight into its area. Otherwise the text
    // object gets a unit rectangle for now and a layout is asked for.
    if (item->m_Width > 0.0f && h > 0.0f) {
        item->m_TextObject.SetRect(item->m_TextObject.GetAreaPos(), math::Vec2(item->m_Width, h));
    } else {
        item->m_TextObject.SetRect(math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f));
        m_LayoutDirty = true;
    }
    item->m_TextObject.SetText(title);
}

void UIListWidget::SetAlignment(const std::string& hJust, const std::string& vJust, int column)
{
    SetAlignment(HJustFromString(hJust), VJustFromString(vJust), column);
}

void UIListWidget::SetAlignment(int32_t hJust, int32_t vJust, int column)
{
    if (IsGrid() || column < 0 || column >= m_ColumnCount || column >= static_cast<int>(m_Columns.size())) return;
    // This is only the column's default: items with an alignment of their own keep it, as
    // ApplyItemStyle decides.
    m_Columns[static_cast<size_t>(column)].m_HJust = hJust;
    m_Columns[static_cast<size_t>(column)].m_VJust = vJust;
    for (Row* row : m_Rows) {
        ApplyItemStyle(*row, 0);
        for (size_t j = 0; j < row->m_Cells.size(); ++j) ApplyItemStyle(row->m_Cells[j], static_cast<int>(j) + 1);
    }
    m_LayoutDirty = true;
}

void UIListWidget::SetCellAlignment(const std::string& hJust, const std::string& vJust, int row, int column)
{
    SetCellAlignment(HJustFromString(hJust), VJustFromString(vJust), row, column);
}

void UIListWidget::SetCellAlignment(int32_t hJust, int32_t vJust, int row, int column)
{
    if (IsGrid()) return;
    UpdateLayout(false);
    // The header counts here: with headers on, row 0 is the header and row 1 the first data row,
    // unlike in SetItemText. The layout above brings the header row in before rows are counted.
    Item* item = GetItem(row, column, true);
    if (!item) return;
    // A negative value hands the alignment back to the column.
    item->m_HJust = hJust;
    item->m_VJust = vJust;
    // The style follows the column the item really is, also for an address
    // that fell back to the row's own item.
    const Row* owner = item->GetOwningRow();
    // A cell's place in the row's array gives its column: m_Cells[1] is column 2, and the row's
    // own item is column 0.
    const int index = item == owner ? 0 : static_cast<int>(item - owner->m_Cells.data()) + 1;
    ApplyItemStyle(*item, index);
    m_LayoutDirty = true;
}

// ---- item texts, icons, data and colours ----

void UIListWidget::SetItemText(const std::string& text, int row, int column)
{
    SetItemTextW(lang::ToUnicode(text), row, column);
}

void UIListWidget::SetItemTextW(const std::u16string& text, int row, int column)
{
    Item* item = GetItem(row, column, false);
    if (!item) return;
    item->m_Text = text;
    item->m_TextObject.SetOwner(this);
    const float h = HeightOf(*item->GetOwningRow());
    // Uses the sizes of the last layout. A row that InsertItem has just made gets its place from
    // the layout requested there.
    item->m_TextObject.SetRect(item->m_TextObject.GetAreaPos(), math::Vec2(item->m_Width, h));
    item->m_TextObject.SetText(text);
}

std::string UIListWidget::GetItemText(int row, int column) { return lang::FromUnicode(GetItemTextW(row, column)); }

std::u16string UIListWidget::GetItemTextW(int row, int column)
{
    const Item* item = GetItem(row, column, false);
    return item ? item->m_Text : std::u16string();
}

void UIListWidget::SetItemIcon(const std::string& iconName, const math::Vec2& size, int row, int column)
{
    Item* item = GetItem(row, column, false);
    if (!item) return;
    item->m_IconName = iconName;
    if (iconName.empty()) {
        item->m_Icon.Release();
    } else {
        item->m_Icon.Create(iconName, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
        // A size with a zero or negative side leaves the sprite as Create made it.
        if (size.x > 0.0f && size.y > 0.0f) item->m_Icon.SetSize(size);
    }
    m_LayoutDirty = true;
}

std::string UIListWidget::GetItemIcon(int row, int column)
{
    const Item* item = GetItem(row, column, false);
    return item ? item->m_IconName : std::string();
}

// Points into the item itself: it holds until the row is deleted or, for a cell, until a new
// column makes the cells move.
UISprite* UIListWidget::GetItemSprite(int row, int column)
{
    Item* item = GetItem(row, column, false);
    return item ? &item->m_Icon : nullptr;
}

void UIListWidget::SetItemData(uint32_t data, int row, int column)
{
    if (Item* item = GetItem(row, column, false)) item->m_Data = data;
}

uint32_t UIListWidget::GetItemData(int row, int column)
{
    const Item* item = GetItem(row, column, false);
    // A missing item answers 0, which cannot be told from an item whose data is 0.
    return item ? item->m_Data : 0;
}

void UIListWidget::SetItemColor(uint32_t color, int row, int column, bool includeHeader)
{
    if (Item* item = GetItem(row, column, includeHeader)) item->m_Color = color;
}

uint32_t UIListWidget::GetItemColor(int row, int column, bool includeHeader)
{
    const Item* item = GetItem(row, column, includeHeader);
    return item ? item->m_Color : 0xFFFFFFFF;
}

void UIListWidget::SetRowColor(uint32_t color, int row, bool includeHeader)
{
    for (size_t i = 0; i < m_Columns.size(); ++i) SetItemColor(color, row, static_cast<int>(i), includeHeader);
}

// Header items follow the new default only while they still have the old one: with a white default
// and one red title, a change to blue leaves the red title red. An item given the default colour
// by hand follows as well. With force every header item is recoloured. The colour is stored even
// without a header row, for the one NewRow makes later.
void UIListWidget::SetColumnColor(uint32_t color, bool force)
{
    if (!force && color == m_ColumnColor) return;
    const uint32_t old = m_ColumnColor;
    m_ColumnColor = color;
    if (!HasFlag(LF_COLUMN_HEADERS) || !HasHeaderRow()) return;
    Row& header = *m_Rows.front();
    if (force || header.m_Color == old) header.m_Color = color;
    for (Item& cell : header.m_Cells)
        if (force || cell.m_Color == old) cell.m_Color = color;
}

// Works on data rows as SetColumnColor does on the header: items with a colour of their own keep
// it unless forced.
void UIListWidget::SetDataColor(uint32_t color, bool force)
{
    if (!force && color == m_DataColor) return;
    const uint32_t old = m_DataColor;
    m_DataColor = color;
    for (Row* row : m_Rows) {
        if (row->m_Header) continue;
        if (force || row->m_Color == old) row->m_Color = color;
        for (Item& cell : row->m_Cells)
            if (force || cell.m_Color == old) cell.m_Color = color;
    }
}

// ---- fonts ----

void UIListWidget::SetColumnFont(const std::string& name)
{
    m_ColumnFont = name;
    // Without a header row storing the name is enough, since NewRow styles the next header with
    // it.
    if (HeadersOn() && HasHeaderRow()) {
        Row& header = *m_Rows.front();
        ApplyItemStyle(header, 0);
        for (size_t j = 0; j < header.m_Cells.size(); ++j) ApplyItemStyle(header.m_Cells[j], static_cast<int>(j) + 1);
    }
    m_LayoutDirty = true;
}

void UIListWidget::SetDataFont(const std::string& name)
{
    m_DataFont = name;
    for (Row* row : m_Rows) {
        // Header rows use the column font, so this change does not concern them.
        if (row->m_Header) continue;
        ApplyItemStyle(*row, 0);
        for (size_t j = 0; j < row->m_Cells.size(); ++j) ApplyItemStyle(row->m_Cells[j], static_cast<int>(j) + 1);
    }
    m_LayoutDirty = true;
}

// ---- lookups ----

bool UIListWidget::FindItem(const std::string& text, int* row, int* column)
{
    return FindItemW(lang::ToUnicode(text), row, column);
}

namespace {

// The first item of the rows, header rows skipped, that matches; its data
// row and column go out.
template <class Rows, class Match>
bool FindIn(const Rows& rows, Match match, int* row, int* column)
{
    bool headerPassed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto* r = rows[i];
        if (r->m_Header) {
            headerPassed = true;
            continue;
        }
        int found = -1;
        // The row's own item is column 0 and is tried before the cells, so the lowest matching
        // column is reported.
        if (match(*r)) {
            found = 0;
        } else {
            for (size_t j = 0; j < r->m_Cells.size(); ++j) {
                if (match(r->m_Cells[j])) {
                    found = static_cast<int>(j) + 1;
                    break;
                }
            }
        }
        if (found < 0) continue;
        // With the header at index 0, a match at index 3 is data row 2, which GetItem takes
        // without its header option. Either pointer may be null, and both targets stay untouched
        // when nothing matches.
        if (row) *row = static_cast<int>(i) - (headerPassed ? 1 : 0);
        if (column) *column = found;
        return true;
    }
    return false;
}

}  // namespace

// Compares whole texts, letter case included; the first match from the top wins.
bool UIListWidget::FindItemW(const std::u16string& text, int* row, int* column)
{
    return FindIn(m_Rows, [&](const Item& item) { return item.m_Text == text; }, row, column);
}

bool UIListWidget::FindItemByData(uint32_t data, int* row, int* column)
{
    return FindIn(m_Rows, [&](const Item& item) { return item.m_Data == data; }, row, column);
}

// ---- flags and counts ----

void UIListWidget::SetFlag(uint32_t bits)
{
    if (m_Flags & bits) return;
    m_Flags |= bits;
    UpdateLayout(true);
}

void UIListWidget::ClearFlag(uint32_t bits)
{
    if (!(m_Flags & bits)) return;
    m_Flags &= ~bits;
    UpdateLayout(true);
}

// Replaces the whole set, so bits left out are cleared, and forces a layout even when nothing
// changed.
void UIListWidget::SetFlags(uint32_t flags)
{
    m_Flags = flags;
    UpdateLayout(true);
}

// Counts without running a layout and leaves the header out. In a grid each item has its own entry
// in m_Rows, so this is the number of items and not of lines.
int UIListWidget::GetItemC() const
{
    const int rows = static_cast<int>(m_Rows.size());
    return IsTable() && HasHeaderRow() ? rows - 1 : rows;
}

int UIListWidget::GetRowC()
{
    // InsertItem and DeleteItem do not touch m_RowCount, so a layout that is due has to run before
    // it is read. A plain query can therefore move items.
    UpdateLayout(false);
    return m_RowCount;
}

int UIListWidget::GetColumnC()
{
    UpdateLayout(false);
    return m_ColumnCount;
}

}  // namespace ui
