/*
 * Draws the covers of the transition kinds. A Render turns the progress or the fade value into
 * quads in screen units of 0..1, writes them into the shared temporary vertex buffer, binds the
 * texture and draws them as one triangle list. The circle and the X wipe reuse the grid's Render
 * and change only the test for covered cells. Because the buffer is shared, a kind has to draw its
 * vertices before anything else fills it.
 */
#include "gameflow/transition_kinds.h"

#include <cmath>

#include "graphics/graphics_util.h"

namespace gameflow {

namespace {

void Draw(unsigned vertexCount)
{
    Graphics* graphics = Graphics::Instance();
    if (graphics && vertexCount) graphics->DrawArray(GraphicsUtil::GetTempVertices(), vertexCount, Graphics::PRIM_TRIANGLELIST);
}

// A point of the screen at (u, v) of 0..1 mapped into the UV rectangle.
math::Vec2 MapUV(const math::Vec2& uv0, const math::Vec2& uv1, float u, float v)
{
    return math::Vec2(uv0.x + (uv1.x - uv0.x) * u, uv0.y + (uv1.y - uv0.y) * v);
}

}  // namespace

void GameTransitionFade::Render()
{
    // The cast truncates: a fade value of 0.5 gives 127.5 and so an alpha of 127.
    const uint32_t alpha = static_cast<uint32_t>(GetFadeValue() * 255.0f);
    const uint32_t color = PackColorARGB(m_Red, m_Green, m_Blue, alpha);
    math::Vec2 uv0, uv1;
    GetUVRange(uv0, uv1);
    const unsigned count = GraphicsUtil::BuildQuad(math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), uv0, uv1, color,
                                                   GraphicsUtil::GetTempVertices());
    BindTexture();
    Draw(count);
}

GameTransitionFadeWhite::GameTransitionFadeWhite(const std::string& name) : GameTransitionFade(name)
{
    // Create builds both halves, so the shorter limit holds for uncovering as well.
    m_Duration.SetLimit(DURATION);
}

void GameTransitionIris::Render()
{
    // At fade 0 the inner radius equals the outer one and the ring has no area; at 0.5 it is 0.85,
    // and at 1 the ring closes on the centre.
    const float inner = (1.0f - GetFadeValue()) * OUTER_RADIUS;
    const uint32_t color = OpaqueColor();
    const uint32_t colors[4] = {color, color, color, color};
    math::Vec2 uv0, uv1;
    GetUVRange(uv0, uv1);
    auto ringPoint = [](float angle, float radius) {
        // Radius 1 touches the screen edges and the corners lie at about 1.41, so the outer radius
        // of 1.7 reaches past them.
        return math::Vec2(0.5f + 0.5f * radius * std::cos(angle), 0.5f + 0.5f * radius * std::sin(angle));
    };
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    unsigned count = 0;
    for (int segment = 0; segment < SEGMENTS; ++segment) {
        // The step is 6.28 / 31, so 31 segments go almost once round and the 32nd overlaps the
        // first, which closes the small gap 6.28 leaves to a full turn.
        const float from = static_cast<float>(segment) * ANGLE_STEP;
        const float to = static_cast<float>(segment + 1) * ANGLE_STEP;
        const math::Vec2 corners[4] = {ringPoint(to, OUTER_RADIUS), ringPoint(from, OUTER_RADIUS),
                                       ringPoint(to, inner), ringPoint(from, inner)};
        math::Vec2 uvs[4];
        for (int c = 0; c < 4; ++c) uvs[c] = MapUV(uv0, uv1, corners[c].x, corners[c].y);
        count += GraphicsUtil::BuildSpriteQuad(corners, uvs, colors, vertices + count);
    }
    BindTexture();
    Draw(count);
}

void GameTransitionRoll::Render()
{
    // Raw progress, not the fade value: both halves move from left to right. At 0.25 the out bar
    // is a quarter of the screen wide, and the in cover has slid a quarter to the right.
    const float progress = GetProgress();
    math::Vec2 uv0, uv1;
    GetUVRange(uv0, uv1);
    const math::Vec2 uvEnd = MapUV(uv0, uv1, progress, progress);
    const math::Vec2 position = m_Reversed ? math::Vec2(progress, 0.0f) : math::Vec2(0.0f, 0.0f);
    const math::Vec2 size = m_Reversed ? math::Vec2(1.0f, 1.0f) : math::Vec2(progress, 1.0f);
    const unsigned count =
        GraphicsUtil::BuildQuad(position, size, uv0, uvEnd, OpaqueColor(), GraphicsUtil::GetTempVertices());
    BindTexture();
    Draw(count);
}

void GameTransitionGrid::Render()
{
    const uint32_t color = OpaqueColor();
    math::Vec2 uv0, uv1;
    GetUVRange(uv0, uv1);
    // One pixel more than a cell each way, so neighbours overlap and no seam shows.
    const math::Vec2 cell(1.0f / COLUMNS + g_InvScreenW, 1.0f / ROWS + g_InvScreenH);
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    unsigned count = 0;
    for (int column = 0; column < COLUMNS; ++column) {
        for (int row = 0; row < ROWS; ++row) {
            if (!IsCellCovered(column, row)) continue;
            const float u = static_cast<float>(column) / COLUMNS;
            const float v = static_cast<float>(row) / ROWS;
            count += GraphicsUtil::BuildQuad(
                math::Vec2(u, v), cell, MapUV(uv0, uv1, u, v),
                MapUV(uv0, uv1, static_cast<float>(column + 1) / COLUMNS, static_cast<float>(row + 1) / ROWS), color,
                vertices + count);
        }
    }
    BindTexture();
    if (count > 3) Draw(count);
}

bool GameTransitionGrid::IsCellCovered(int column, int row) const
{
    const int sum = column + row;
    // Cell sums run from 0 to 59 + 39 = 98 and the reach from 0 to 100, so the out half ends with
    // all cells covered and the in half with none. At progress 0.5 the out half covers sums up to
    // 50.
    const int reach = static_cast<int>(GetProgress() * 100.0f);
    return m_Reversed ? sum >= reach : sum <= reach;
}

bool GameTransitionCircle::IsCellCovered(int column, int row) const
{
    const float dx = static_cast<float>(30 - column);
    const float dy = static_cast<float>(20 - row);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // 1300 is 30 * 30 + 20 * 20, the squared distance of the farthest cell (0, 0), so full
    // progress takes in the whole grid.
    const float radius = std::sqrt(1300.0f) * GetProgress();
    return m_Reversed ? distance >= radius : distance <= radius;
}

bool GameTransitionXWipe::IsCellCovered(int column, int row) const
{
    // Integer division: row 7 gives 70 / 40 = 1, an odd band.
    const int band = (row * 10) / ROWS;
    // At progress 0.5 the edge is 30, so the out half covers columns 30 to 59 in even bands and 0
    // to 30 in odd ones.
    const float reach = static_cast<float>(band % 2 == 0 ? COLUMNS - column : column);
    const float edge = GetProgress() * static_cast<float>(COLUMNS);
    return m_Reversed ? reach >= edge : reach <= edge;
}

}  // namespace gameflow
