#pragma once
// Shapes: the fill and line styles, and the edges turned into triangle lists
// per fill and line strips per line style when the shape is defined.
#include <cstdint>
#include <map>
#include <vector>

#include "gameswf/gameswf.h"
#include "gameswf/swf_stream.h"

namespace gameswf {

struct fill_style {
    enum kind { SOLID, BITMAP };
    kind m_kind = SOLID;
    rgba m_color;
    smart_ptr<bitmap_info> m_bitmap;
    matrix m_bitmap_matrix;  // shape twips to bitmap pixels
    bool m_clamp = false;
};

struct line_style {
    float m_width = 20;  // twips
    rgba m_color;
};

struct shape_mesh {
    int m_fill = 0;                  // index into the fill styles
    std::vector<int16_t> m_triangles;  // x, y pairs, three vertices a triangle
};

struct shape_line {
    int m_style = 0;               // index into the line styles
    std::vector<int16_t> m_points;  // x, y pairs of one strip
};

class shape_definition : public ref_counted {
public:
    // Parses a DefineShape tag body (after its id) of the given version (1 to
    // 4); bitmaps for bitmap fills come from the given table.
    bool read(swf_stream& in, int version, const std::map<int, smart_ptr<bitmap_info>>& bitmaps);
    void display(render_handler* rh, const matrix& m, const cxform& cx) const;

    const rect& bound() const { return m_bound; }
    const std::vector<fill_style>& fills() const { return m_fills; }
    const std::vector<line_style>& lines() const { return m_lines; }
    const std::vector<shape_mesh>& meshes() const { return m_meshes; }
    const std::vector<shape_line>& strips() const { return m_strips; }

private:
    rect m_bound;
    std::vector<fill_style> m_fills;
    std::vector<line_style> m_lines;
    std::vector<shape_mesh> m_meshes;
    std::vector<shape_line> m_strips;
};

// Flattens a quadratic curve into points after p0, ending with the anchor.
void flatten_curve(const point& p0, const point& control, const point& anchor, float tolerance,
                   std::vector<point>& out);

// Fills the closed contours by the even-odd rule: a triangle list.
void tessellate(const std::vector<std::vector<point>>& contours, std::vector<int16_t>& triangles);

}  // namespace gameswf
