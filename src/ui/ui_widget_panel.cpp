// The keys every widget reads from its ".ui" table and writes back.
#include <cassert>
#include <cmath>
#include <cstdio>

#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_manager.h"
#include "ui/ui_skin.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace ui {

namespace {

// The text's own default; only other values are saved.
const int DEFAULT_MAX_INPUT = 256;

// Load packs colours by truncating channel x 255, so a byte saved as
// byte / 255 could come back one lower (127 / 255 x 255 is just below 127
// in floats) and a panel saved again and again would darken. Bytes between
// the ends are saved at the middle of their interval, which truncates back
// to the same byte; 0 and 255 stay 0 and 1.
float ChannelOf(uint32_t argb, int shift)
{
    const uint32_t byte = (argb >> shift) & 0xFF;
    if (byte == 0 || byte == 255) return static_cast<float>(byte) / 255.0f;
    return (static_cast<float>(byte) + 0.5f) / 255.0f;
}

}  // namespace

math::Vec4 UnpackColor(uint32_t argb)
{
    return math::Vec4(ChannelOf(argb, 16), ChannelOf(argb, 8), ChannelOf(argb, 0), ChannelOf(argb, 24));
}

bool ReadFlag(const LuaPlus::LuaObject& table, const char* key, bool defaultValue)
{
    const LuaPlus::LuaObject field = script::GetField(table, key);
    // The script helper's own rule drops a number's fraction; a panel's flag
    // counts every number but 0, so 0.5 underlines rather than not.
    if (field.Type() != LUA_TNUMBER) return script::GetBool(table, key, defaultValue);
    const double number = field.GetNumber();
    if (std::isnan(number)) return defaultValue;
    return number != 0.0;
}

bool UIWidget::Load(LuaPlus::LuaObject& table)
{
    assert(table.IsTable() && "Can only load a widget from a table object!");
    if (!table.IsTable()) {
        LOG_MSG(util::MSG_ERROR) << "Can only load a widget from a table object!";
        return false;
    }
    const math::Vec2 zero(0.0f, 0.0f);
    const math::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

    SetPosition(script::GetVec2(table, "Pos", zero));
    m_UV1 = script::GetVec2(table, "UV1", zero);
    m_UV2 = script::GetVec2(table, "UV2", math::Vec2(1.0f, 1.0f));
    m_PlaySoundEvent = ReadFlag(table, "PlaySoundEvent", true);
    m_DisableOverSound = ReadFlag(table, "DisableOverSound", false);
    m_DisableClickSound = ReadFlag(table, "DisableClickSound", false);
    m_Next = script::GetString(table, "Next", "");
    SetIsPassword(ReadFlag(table, "IsPassword", false));
    m_BlockAll = ReadFlag(table, "BlockAll", false);
    const math::Vec4 color = script::GetVec4(table, "Color", white);
    const math::Vec4 textColor = script::GetVec4(table, "TextColor", white);
    SetColor(color.x, color.y, color.z, color.w);
    SetRotation(script::GetFloat(table, "Rotation", 0.0f));
    const std::string skin = script::GetString(table, "SkinElement", "");
    if (!skin.empty()) SetSkinElement(skin);
    m_UseMask = ReadFlag(table, "UseMask", false);

    const std::string over = script::GetString(table, "MouseOver", "");
    const std::string off = script::GetString(table, "MouseOff", "");
    const std::string click = script::GetString(table, "MouseClick", "");
    const std::string* stateNames[WS_COUNT] = {&off, &over, &click};
    for (int state = 0; state < WS_COUNT; ++state) {
        if (stateNames[state]->empty()) continue;
        UISprite& image = m_Images[state];
        image.Create(*stateNames[state], m_UV1, m_UV2, false);
        if (m_UseMask) image.CreateMask();
    }

    math::Vec2 size = script::GetVec2(table, "Size", zero);
    if (m_pSkinElement) size = m_pSkinElement->FitSize(size);
    if (size.Magnitude() < 0.0001f) {
        if (m_Images[0].IsLoaded())
            m_Images[0].GetFrameSize(size, 1.0f);
        else
            size = math::Vec2(0.3f, 0.3f);
    }
    SetSize(size);

    m_Name = script::GetString(table, "Name", "");
    if (m_Name.empty()) {
        char name[64];
        std::snprintf(name, sizeof(name), "Noname_widget%i", NextNonameNumber());
        m_Name = name;
    }
    // A skin draws in place of the state images; one not loaded (only a
    // game's own code loads skins) would leave the widget bare without a word.
    if (m_pSkinElement && !m_pSkinElement->GetSkin())
        LOG_MSG(util::MSG_WARNING) << "Widget " << m_Name << " names the skin " << m_pSkinElement->GetName()
                                   << ", which is not loaded: it draws neither the skin nor its state images";

    UIText& text = GetTextObject();
    text.SetFont(script::GetString(table, "Font", m_pUIMan ? m_pUIMan->GetDefaultFontName() : "SmallFont"));
    text.SetBorderSize(script::GetVec2(table, "BorderSize", math::Vec2(0.005f, 0.005f)));
    const std::string hJust = script::GetString(table, "HJust", "");
    const std::string vJust = script::GetString(table, "VJust", "");
    const int maxInput = script::GetInt(table, "MaxInput", 0);
    const bool canEdit = ReadFlag(table, "CanEdit", false);
    const bool canEditMultiline = ReadFlag(table, "CanEditMultiline", false);
    SetTextColor(textColor.x, textColor.y, textColor.z, textColor.w);
    if (!hJust.empty()) text.SetHJustByName(hJust);
    if (!vJust.empty()) text.SetVJustByName(vJust);
    if (maxInput > 0) text.SetMaxInput(maxInput);
    text.SetCanEdit(canEdit);
    text.SetCanEditMultiline(canEditMultiline);
    SetText(script::GetString(table, "Text", ""));
    SetUnderline(ReadFlag(table, "Underline", false));
    SetAdditive(ReadFlag(table, "Additive", false));

    for (int event = 0; event < WE_COUNT; ++event) {
        const LuaPlus::LuaObject script = script::GetField(table, GetEventName(event));
        if (script.IsString())
            SetEventScript(event, script.GetString());
        else
            script::NoteWrongKind(script, std::string("its ") + GetEventName(event), "a text");
    }

    const LuaPlus::LuaObject children = script::GetTable(table, "Children");
    if (children.IsTable()) {
        const int count = children.GetTableCount();
        for (int i = 1; i <= count; ++i) {
            const LuaPlus::LuaObject entry = children.GetByIndex(i);
            // An entry that is no table makes no widget (logged below).
            script::IsTableEntry(entry, "Children");
            UIWidget* child = m_pUIMan ? m_pUIMan->CreateWidget(this, entry) : nullptr;
            if (!child) {
                LOG_MSG(util::MSG_WARNING) << "Unable to create child!";
                continue;
            }
            // A sibling already has the name (AddChild said so): nothing else
            // owns the refused child, so it goes now with its subtree.
            if (!AddChild(child)) delete child;
        }
    }

    if (script::GetInt(table, "CanDrag", 0) != 0) m_CanDrag = true;
    if (script::GetInt(table, "Active", 1) != 1) m_IsActive = false;
    m_Tip = script::GetString(table, "Tip", "");
    FireEvent(WE_ON_LOAD);
    return true;
}

bool UIWidget::Save(script::WriteLua& writer)
{
    const UIText& text = GetTextObject();
    writer.WriteString("Name", m_Name);
    writer.WriteString("Font", text.GetFontName());
    writer.WriteString("Text", GetSourceText());
    writer.WriteInt("Underline", GetUnderline() ? 1 : 0);
    writer.WriteInt("BlockAll", m_BlockAll ? 1 : 0);
    if (m_pSkinElement) writer.WriteString("SkinElement", GetSkinElementName());
    if (m_UseMask) writer.WriteInt("UseMask", 1);
    writer.WriteVec2("BorderSize", text.GetBorderSize());
    writer.WriteVec2("Pos", GetRelativePosition());
    writer.WriteVec2("Size", m_Size);
    writer.WriteVec2("UV1", m_UV1);
    writer.WriteVec2("UV2", m_UV2);
    writer.WriteVec4("Color", UnpackColor(m_Color));
    writer.WriteInt("Additive", GetAdditive() ? 1 : 0);
    writer.WriteFloat("Rotation", m_Rotation);
    if (!m_Next.empty()) writer.WriteString("Next", m_Next);
    // Written so that a saved panel keeps its tooltips.
    if (!m_Tip.empty()) writer.WriteString("Tip", m_Tip);
    writer.WriteString("HJust", text.GetHJustName());
    writer.WriteString("VJust", text.GetVJustName());
    if (text.GetMaxInput() != DEFAULT_MAX_INPUT) writer.WriteInt("MaxInput", text.GetMaxInput());
    if (text.IsEditable()) writer.WriteInt("CanEdit", 1);
    if (text.GetCanEditMultiline()) writer.WriteInt("CanEditMultiline", 1);
    if (m_CanDrag) writer.WriteInt("CanDrag", 1);
    if (!m_IsActive) writer.WriteInt("Active", 0);
    if (m_IsPassword) writer.WriteInt("IsPassword", 1);
    if (!m_PlaySoundEvent) writer.WriteInt("PlaySoundEvent", 0);
    if (m_DisableOverSound) writer.WriteInt("DisableOverSound", 1);
    if (m_DisableClickSound) writer.WriteInt("DisableClickSound", 1);
    writer.WriteVec4("TextColor", UnpackColor(text.GetColor()));
    writer.WriteString("Type", GetType());
    const char* const imageKeys[WS_COUNT] = {"MouseOff", "MouseOver", "MouseClick"};
    for (int state = 0; state < WS_COUNT; ++state) {
        const std::string& image = m_Images[state].GetGivenName();
        if (!image.empty()) writer.WriteString(imageKeys[state], image);
    }
    SaveProperties(writer);
    for (int event = 0; event < WE_COUNT; ++event) {
        const std::string& script = GetEventScript(event);
        if (!script.empty()) writer.WriteString(GetEventName(event), script);
    }

    WidgetList children;
    GetChildList(children);
    if (!children.empty()) {
        writer.BeginTable("Children");
        for (UIWidget* child : children) {
            // Lua reads this line as a comment, so each entry is the next
            // element of the array, in child order.
            writer.WriteLine("-- Child entry = ");
            writer.WriteLine("{ ");
            writer.PushIndent();
            child->Save(writer);
            writer.EndTable(true);
        }
        writer.EndTable(true);
    }
    return true;
}

bool UIWidget::SaveProperties(script::WriteLua&) { return true; }

}  // namespace ui
