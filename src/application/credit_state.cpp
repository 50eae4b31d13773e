/*
 * Fills a fixed set of row widgets from a Lua list of text lines and scrolls them in an endless
 * loop. OnEnter copies the lines out of a short-lived Lua state, then binds the widgets and
 * staggers their timers. From then on Tick derives each bound row's height from its timer and
 * hands the row a new line when that timer runs out. The rows share one line index, so lines are
 * dealt out in the order rows ask for them.
 */
#include "application/credit_state.h"

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "ui/ui_widget.h"
#include "util/log.h"

CreditState::CreditState(camera::FbCamera* camera)
    : gameflow::UIState(camera, PANEL_FILE, "", ""), m_ScrollRange(0.0f, 1.0f)
{
}

bool CreditState::OnEnter()
{
    m_LineIndex = 0;
    gameflow::UIState::OnEnter();
    for (CreditRow& row : m_Rows) {
        // Cleared before anything can fail: after an early return below, Tick finds no widgets and
        // skips the rows.
        row.m_pWidget = nullptr;
        row.m_Timer.SetLimit(ROW_TIME);
    }
    m_Lines.clear();

    // Without its lines the screen shows its panel, empty.
    const char* const withoutCredits = "the credits screen shows no lines";
    LuaPlus::LuaState* state = script::CreateState();
    std::string error = "no Lua state to run it in";
    if (!state || !script::LoadScriptFile(state, CREDITS_FILE, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Credits !";
        script::ReportFileFault(CREDITS_FILE, "did not load: " + error, withoutCredits);
        if (state) LuaPlus::LuaState::Destroy(state);
        return false;
    }
    {
        // The inner block ends the life of credits before the state it belongs to is destroyed.
        LuaPlus::LuaObject credits = script::GetGlobal(state, "CREDITS");
        if (!credits.IsTable() && script::ReadWithinBudget(state)) {
            LOG_MSG(util::MSG_ERROR) << "Unable to load Credits ! " << CREDITS_FILE << " holds no table CREDITS";
            script::ReportFileFault(CREDITS_FILE, "did not load: it holds no table CREDITS", withoutCredits);
        }
        for (int k : script::SequenceIndices(credits)) {
            // An entry that is no string gives an empty line, so the lines
            // after it keep their places.
            const std::string entry = script::ToString(credits.GetByIndex(k), "");
            CreditLine line;
            // "*Team" becomes a highlighted "Team"; a lone "*" becomes a highlighted empty line.
            line.m_Highlighted = !entry.empty() && entry[0] == '*';
            line.m_Text = line.m_Highlighted ? entry.substr(1) : entry;
            m_Lines.push_back(line);
        }
    }
    // Lines past the read budget would be a cut list; the file fails whole.
    const bool withinBudget = script::ReportReadFaults(state, CREDITS_FILE, withoutCredits);
    LuaPlus::LuaState::Destroy(state);
    if (!withinBudget) {
        m_Lines.clear();
        return false;
    }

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
    // Also covers an empty list, where 0 >= 0 returns before the lines are indexed.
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
            // Reset precedes the GetProgress call below, so the new text and the restarted
            // position appear in the same tick.
            row.m_Timer.Reset();
            AssignNextLine(k);
        }
        math::Vec2 pos = row.m_pWidget->GetPosition();
        // Progress 0.25 gives 1 + 0.25 * (0 - 1) = 0.75; x keeps the value it had.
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
