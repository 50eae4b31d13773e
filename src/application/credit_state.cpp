#include "application/credit_state.h"

#include <algorithm>
#include <climits>

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace {

// The indices from 1 to the table's border (Lua's #) that hold a value,
// ascending: what a walk from 1 to # meets, found by visiting the entries
// that exist. A sparse table of a few entries can report a border of
// hundreds of millions; its cost stays with its entries.
std::vector<int> SequenceIndices(const LuaPlus::LuaObject& table)
{
    std::vector<int> indices;
    lua_State* L = table.GetCState();
    if (!L || !table.IsTable()) return indices;
    table.Push(L);
    const double border = static_cast<double>(lua_rawlen(L, -1));
    lua_pushnil(L);
    // lua_next on a live key of an unchanged table does not raise.
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TNUMBER) {
            const double key = lua_tonumber(L, -2);
            if (key >= 1 && key <= border && key <= INT_MAX && key == static_cast<double>(static_cast<int>(key)))
                indices.push_back(static_cast<int>(key));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(indices.begin(), indices.end());
    return indices;
}

}  // namespace

CreditState::CreditState(camera::FbCamera* camera)
    : gameflow::UIState(camera, PANEL_FILE, "", ""), m_ScrollRange(0.0f, 1.0f)
{
}

bool CreditState::OnEnter()
{
    m_LineIndex = 0;
    gameflow::UIState::OnEnter();
    for (CreditRow& row : m_Rows) {
        row.m_pWidget = nullptr;
        row.m_Timer.SetLimit(ROW_TIME);
    }
    m_Lines.clear();

    LuaPlus::LuaState* state = script::CreateState();
    if (!state || !script::LoadScriptFile(state, CREDITS_FILE)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Credits !";
        if (state) LuaPlus::LuaState::Destroy(state);
        return false;
    }
    {
        LuaPlus::LuaObject credits = script::GetGlobal(state, "CREDITS");
        for (int k : SequenceIndices(credits)) {
            // An entry that is no string gives an empty line, so the lines
            // after it keep their places.
            const std::string entry = script::ToString(credits.GetByIndex(k), "");
            CreditLine line;
            line.m_Highlighted = !entry.empty() && entry[0] == '*';
            line.m_Text = line.m_Highlighted ? entry.substr(1) : entry;
            m_Lines.push_back(line);
        }
    }
    LuaPlus::LuaState::Destroy(state);

    if (GetPanels().empty() || !GetPanels().front()) return false;
    ui::UIWidget* panel = GetPanels().front();
    for (int k = 0; k < ROW_COUNT; ++k) {
        CreditRow& row = m_Rows[k];
        row.m_pWidget = panel->FindWidgetByFormat("Credits%i", k);
        row.m_Timer.SetLimit(ROW_TIME);
        // Row k starts k/17 of the way up, so a new line enters at the
        // bottom every 7/17 s.
        row.m_Timer.SetRemaining(static_cast<float>(k) * (1.0f / ROW_COUNT) * ROW_TIME);
        if (row.m_pWidget) {
            row.m_pWidget->SetPosition(math::Vec2(0.0f, 1.0f));
            AssignNextLine(k);
        }
    }
    return true;
}

void CreditState::AssignNextLine(int row)
{
    ui::UIWidget* widget = m_Rows[row].m_pWidget;
    if (!widget || m_LineIndex >= static_cast<int32_t>(m_Lines.size())) return;
    const CreditLine& line = m_Lines[static_cast<size_t>(m_LineIndex)];
    widget->SetText(line.m_Text);
    if (line.m_Highlighted)
        widget->SetTextColor(1.0f, 1.0f, 0.5f, 1.0f);
    else
        widget->SetTextColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (++m_LineIndex >= static_cast<int32_t>(m_Lines.size())) m_LineIndex = 0;
}

bool CreditState::Tick(float dt)
{
    gameflow::UIState::Tick(dt);
    const float top = m_ScrollRange.x;
    const float bottom = m_ScrollRange.y;
    for (int k = 0; k < ROW_COUNT; ++k) {
        CreditRow& row = m_Rows[k];
        if (!row.m_pWidget) continue;
        row.m_Timer.Tick(dt);
        if (row.m_Timer.IsReady()) {
            row.m_Timer.Reset();
            AssignNextLine(k);
        }
        math::Vec2 pos = row.m_pWidget->GetPosition();
        pos.y = bottom + row.m_Timer.GetProgress() * (top - bottom);
        row.m_pWidget->SetPosition(pos);
    }
    return true;
}

bool CreditState::OnExit()
{
    gameflow::UIState::OnExit();
    m_LineIndex = 0;
    return true;
}
