#pragma once
// A list of items shown either as a table (rows under columns, optionally
// below a header row of column titles) or as a grid of square cells filled
// left to right and top to bottom. Every item has a UTF-16 text, an optional
// icon, a data word for the client, a text colour and alignment overrides.
//
// Addressing: (row, column) of a table names data row `row` (the header row
// is skipped) and column 0 for the row's own item, column j + 1 for its cell
// j; any other column falls back to the row's own item. In a grid (a, b) is
// the item a + b x cells per grid row, or item a when b is negative.
//
// The layout is lazy: changes mark it dirty and drawing, hit tests and the
// queries that need sizes bring it up to date. Scrolling, with or without
// linked sliders, moves the first visible row: a data row of a table, a grid
// row of a grid. A scrolled table with headers keeps its header in the top
// slot and shows data rows from the first visible one below it.
#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.h"
#include "ui/ui_sprite.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "util/delegate.h"

namespace ui {

class UISlider;
class UIVerSlider;

class UIListWidget : public UIWidget {
public:
    enum ListType { LT_TABLE = 0, LT_GRID = 1 };

    enum ListFlag : uint32_t {
        LF_SCROLL_VERT = 0x001,
        LF_SCROLL_HORZ = 0x002,
        LF_COLUMN_HEADERS = 0x004,
        LF_CAN_SORT = 0x008,
        LF_FIXED_COLUMN_WIDTH = 0x010,
        LF_FIXED_ROW_HEIGHT = 0x020,
        LF_DISABLE_TEXT = 0x100,
        LF_MULTI_SELECT = 0x200,
        LF_VARIABLE_HEIGHT = 0x400
    };
    // What the factory builds: vertical scrolling and sorting on.
    static constexpr uint32_t DEFAULT_FLAGS = LF_SCROLL_VERT | LF_CAN_SORT;
    // A panel's "ColumnC" beyond this is cut to it.
    static constexpr int MAX_PANEL_COLUMNS = 64;

    struct Column {
        float m_Width = 0.0f;
        int32_t m_HJust = UIText::HJUST_CENTER;
        int32_t m_VJust = UIText::VJUST_CENTER;
    };

    class Row;

    class Item {
    public:
        Item() = default;
        Item(const Item&) = default;
        Item& operator=(const Item&) = default;
        virtual ~Item() = default;

        // The row that holds this item: its owner row for a cell, else itself.
        Row* GetOwningRow();
        const Row* GetOwningRow() const;

        std::u16string m_Text;
        std::string m_IconName;
        uint32_t m_Data = 0;
        int32_t m_HJust = -1;  // -1: the column's
        int32_t m_VJust = -1;
        uint32_t m_Color = 0xFFFFFFFF;
        Row* m_pOwnerRow = nullptr;
        UISprite m_Icon;
        UIText m_TextObject;
        float m_Width = 0.0f;
    };

    // A row is its own item (column 0) followed by the cells of the other
    // columns. Rows are owned by the list, one allocation each, so the cells'
    // owner pointers stay valid; a row is never copied.
    class Row : public Item {
    public:
        Row() = default;
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        bool IsSelected() const { return m_Selection >= 0; }

        bool m_Header = false;
        int32_t m_Selection = -1;
        std::vector<Item> m_Cells;
        float m_Height = 0.0f;
    };

    // The engine side's callbacks: plain functions with a user word given
    // last, which can carry a pointer, and delegates with the same arguments
    // without it. Both are called when set.
    typedef int (*SortFunction)(Item* a, Item* b, UIListWidget* list, uintptr_t user);
    typedef void (*SelectFunction)(Item* item, bool selected, UIListWidget* list, uintptr_t user);
    typedef void (*RowDrawFunction)(Row* row, const math::Vec2& first, const math::Vec2& second, UIListWidget* list,
                                    uintptr_t user);
    typedef Delegate<void(Item*, bool, UIListWidget*)> SelectDelegate;
    typedef Delegate<void(Row*, const math::Vec2&, const math::Vec2&, UIListWidget*)> RowDrawDelegate;

    UIListWidget(UIWidget* parent, const std::string& name, int listType = LT_TABLE, uint32_t flags = DEFAULT_FLAGS);
    ~UIListWidget() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    bool OnMouseUp(const math::Vec2& pos, int button) override;
    void RefreshText() override;
    UIWidget* Clone() override;
    void ReloadLocalizedImages() override;
    void RefreshFont() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // The script class "ListWidget" (ui_list_widget_lua.cpp).
    static void RegisterLua(lua_State* L);

    static int ListTypeFromString(const std::string& name);
    static const char* ListTypeToString(int type);
    int GetListType() const { return m_ListType; }
    bool IsTable() const { return m_ListType != LT_GRID; }
    bool IsGrid() const { return m_ListType == LT_GRID; }

    // ---- flags ----
    // Sets the bits only when none of them is set yet.
    void SetFlag(uint32_t bits);
    // Clears the bits when any of them is set.
    void ClearFlag(uint32_t bits);
    bool HasFlag(uint32_t bits) const { return (m_Flags & bits) != 0; }
    void SetFlags(uint32_t flags);
    uint32_t GetFlags() const { return m_Flags; }

    // ---- contents (ui_list_widget.cpp) ----
    Item* GetItem(int a, int b, bool includeHeader);
    Row* GetRow(int listIndex);
    int GetListRowCount() const { return static_cast<int>(m_Rows.size()); }
    bool HasHeaderRow() const { return !m_Rows.empty() && m_Rows.front()->m_Header; }

    // The new row's data row index. A negative position inserts in sorted
    // order when sorting is on, else at the top.
    int InsertItem(const std::string& text, int position);
    int InsertItemW(const std::u16string& text, int position);
    int InsertItem(const std::u16string& text, const std::string& iconName, const math::Vec2& iconSize, int position);
    void DeleteItem(int row);
    // Keeps the header row.
    void DeleteAllItems();
    // Everything goes, the header row too, and the scroll position is reset.
    void ClearList();

    bool AddColumn(const std::string& title);
    bool AddColumnW(const std::u16string& title);
    std::string GetColumnText(int column);
    std::u16string GetColumnTextW(int column);
    void SetColumnText(const std::string& title, int column);
    void SetColumnTextW(const std::u16string& title, int column);

    void SetItemText(const std::string& text, int row, int column);
    void SetItemTextW(const std::u16string& text, int row, int column);
    std::string GetItemText(int row, int column);
    std::u16string GetItemTextW(int row, int column);
    void SetItemIcon(const std::string& iconName, const math::Vec2& size, int row, int column);
    std::string GetItemIcon(int row, int column);
    UISprite* GetItemSprite(int row, int column);
    void SetItemData(uint32_t data, int row, int column);
    void SetItemDataSigned(int32_t data, int row, int column) { SetItemData(static_cast<uint32_t>(data), row, column); }
    uint32_t GetItemData(int row, int column);
    int32_t GetItemDataSigned(int row, int column) { return static_cast<int32_t>(GetItemData(row, column)); }
    void SetItemColor(uint32_t color, int row, int column, bool includeHeader);
    uint32_t GetItemColor(int row, int column, bool includeHeader);
    void SetRowColor(uint32_t color, int row, bool includeHeader);
    void SetColumnColor(uint32_t color, bool force);
    void SetDataColor(uint32_t color, bool force);
    uint32_t GetColumnColor() const { return m_ColumnColor; }
    uint32_t GetDataColor() const { return m_DataColor; }

    void SetColumnFont(const std::string& name);
    void SetDataFont(const std::string& name);
    const std::string& GetColumnFont() const { return m_ColumnFont; }
    const std::string& GetDataFont() const { return m_DataFont; }

    void SetAlignment(const std::string& hJust, const std::string& vJust, int column);
    void SetAlignment(int32_t hJust, int32_t vJust, int column);
    void SetCellAlignment(const std::string& hJust, const std::string& vJust, int row, int column);
    void SetCellAlignment(int32_t hJust, int32_t vJust, int row, int column);
    const Column* GetColumn(int column) const;

    // Data row and column of the first match; either out pointer may be null.
    bool FindItem(const std::string& text, int* row, int* column);
    bool FindItemW(const std::u16string& text, int* row, int* column);
    bool FindItemByData(uint32_t data, int* row, int* column);

    void SetSortFunction(SortFunction function, uintptr_t user);
    // A stable re-sort; force also marks the layout dirty.
    void ReSortList(bool force);
    static int CompareItemText(Item* a, Item* b, UIListWidget* list, uintptr_t user);

    // Data rows of a table, items of a grid.
    int GetItemC() const;
    // After the layout: data rows of a table, grid rows of a grid.
    int GetRowC();
    // After the layout: columns of a table, cells per grid row of a grid.
    int GetColumnC();

    // ---- layout and drawing (ui_list_widget_layout.cpp) ----
    void UpdateLayout(bool force);
    bool IsLayoutDirty() const { return m_LayoutDirty; }
    void MeasureItem(Item& item, float& width, float& height);
    void RenderItem(Item& item, const math::Vec2& pos, const math::Vec2& size, int column);
    // The item drawn under the point: a row's own item in a table.
    Item* HitTest(const math::Vec2& point, bool includeHeader);
    float GetRowsHeight(int first, int last);
    float GetColumnsWidth(int first, int last);
    float GetRowHeight(int row, bool includeHeader);
    void SetRowHeight(float height);
    float GetColumnWidth(int column);
    void SetColumnWidth(float width, int column);
    float GetRowSpacing() const { return m_RowSpacing; }
    void SetRowSpacing(float spacing);
    float GetColumnSpacing() const { return m_ColumnSpacing; }
    void SetColumnSpacing(float spacing);

    // ---- selection and scrolling (ui_list_widget_scroll.cpp) ----
    void SetVScroll(int amount, bool absolute);
    void SetHScroll(int amount, bool absolute);
    int GetFirstVisibleRow();
    int GetFirstVisibleColumn();
    int ScrollToEnd();
    int GetMaxVisibleRows(int first);
    int GetMaxVisibleCols(int first);
    // The linked sliders are set from the list at the next tick.
    void ResetSliders();
    void ClearAllSelectedItems();
    void SetItemSelected(int row, int column, bool on);
    int GetSelectedItems(std::vector<Row*>& rows);
    int GetSelectedRows(std::vector<int>& rows);
    UISlider* GetHorzSlider() const { return m_pHorzSlider; }
    UIVerSlider* GetVertSlider() const { return m_pVertSlider; }
    // Every widget's destruction passes here (through the UI manager): no
    // list, original or clone, keeps a link to a slider that is gone. The
    // slider's name stays, so a save still names it.
    static void ForgetWidget(UIWidget* widget);

    // ---- engine-side callbacks ----
    void SetSelectFunction(SelectFunction function, uintptr_t user);
    void SetRowPreDrawFunction(RowDrawFunction function, uintptr_t user);
    void SetRowPostDrawFunction(RowDrawFunction function, uintptr_t user);
    void SetSelectDelegate(const SelectDelegate& delegate) { m_SelectDelegate = delegate; }
    void SetRowPreDrawDelegate(const RowDrawDelegate& delegate) { m_PreDrawDelegate = delegate; }
    void SetRowPostDrawDelegate(const RowDrawDelegate& delegate) { m_PostDrawDelegate = delegate; }

private:
    struct ScrollBarLinks {
        bool m_Pending = false;
        std::string m_HorzName;
        std::string m_VertName;
    };

    // Font and alignment of the item's text object by its column.
    void ApplyItemStyle(Item& item, int column);
    // The data row index as a list index; the header row is skipped.
    int ListIndexOfDataRow(int row) const;
    bool HeadersOn() const { return IsTable() && HasFlag(LF_COLUMN_HEADERS); }
    // A fresh row or cell in the data or column colour, styled for its column.
    void InitItem(Item& item, Row* owner, uint32_t color, int column);
    Row* NewRow(bool header);
    void DeleteRows();
    void CopyItemInto(const Item& from, Item& to, Row* owner, int column);
    // The height a row is measured and drawn at.
    float HeightOf(const Row& row) const;
    // The list index shown in a slot when the first visible row is `first`:
    // with headers slot 0 is the header row; -1 past the last row.
    int ListIndexOfSlot(int first, int slot) const;
    // The item a table row shows in a column: its own item for column 0.
    Item* ItemOfColumn(Row& row, int column);
    void CallRowDraw(RowDrawFunction function, uintptr_t user, const RowDrawDelegate& delegate, Row* row,
                     const math::Vec2& first, const math::Vec2& second);
    void LinkSliders();
    void TickSliders();

    int m_ListType;
    std::string m_ColumnFont;
    std::string m_DataFont;
    uint32_t m_ColumnColor = 0xFFFFFFFF;
    uint32_t m_DataColor = 0xFFFFFFFF;
    std::vector<Column> m_Columns;
    float m_ColumnSpacing;
    float m_RowSpacing;
    float m_RowHeight = 0.0f;
    uint32_t m_Flags;
    int m_ColumnCount = 1;
    int m_RowCount = 0;
    int m_FirstVisibleRow = 0;
    int m_FirstVisibleColumn = 0;
    std::vector<Row*> m_Rows;
    UISlider* m_pHorzSlider = nullptr;
    UIVerSlider* m_pVertSlider = nullptr;
    SortFunction m_pSortFunction;
    uintptr_t m_SortUser = 0;
    SelectFunction m_pSelectFunction = nullptr;
    uintptr_t m_SelectUser = 0;
    RowDrawFunction m_pPreDrawFunction = nullptr;
    uintptr_t m_PreDrawUser = 0;
    RowDrawFunction m_pPostDrawFunction = nullptr;
    uintptr_t m_PostDrawUser = 0;
    SelectDelegate m_SelectDelegate;
    RowDrawDelegate m_PreDrawDelegate;
    RowDrawDelegate m_PostDrawDelegate;
    bool m_LayoutDirty = true;
    float m_LastHorzValue = -1.0f;
    float m_LastVertValue = -1.0f;
    ScrollBarLinks m_ScrollBarLinks;
};

}  // namespace ui
