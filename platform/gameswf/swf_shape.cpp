/*
 * Turns a shape record into triangles and line strips when it is loaded, so that drawing only
 * replays stored arrays. The read step gathers the style tables and cuts the outline into paths,
 * each with one choice of fills and line. After the last record, the paths bordering each fill are
 * joined into closed contours and passed to the GLU tessellator, while paths with a line style
 * become strips. Style tables only grow during a read, so an index held by a path, mesh or strip
 * stays valid. Display needs a completed read, as it looks styles up by those indices without
 * checking.
 */
#include "gameswf/swf_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "loader/glu.h"

namespace gameswf {

namespace {

// Curves are flattened until no chord strays more than this from its curve
// (a quarter of a pixel).
const float CURVE_TOLERANCE = 5.0f;
// Shapes with more points than this are refused rather than tessellated.
const size_t MAX_SHAPE_POINTS = 1u << 20;

// A run of edges drawn with one choice of styles. The three numbers index the shape's fill and
// line tables, and -1 means none.
struct edge_path {
    int m_fill0 = -1, m_fill1 = -1, m_line = -1;
    std::vector<point> m_points;  // the start, then one point per straight step
};

// Rounds to the nearest whole unit and clamps before narrowing, so 40000 becomes 32767 instead of
// wrapping to a negative coordinate.
int16_t ToCoord(double v)
{
    return static_cast<int16_t>(std::clamp(std::lround(v), -32768l, 32767l));
}

// Each channel is averaged on its own with the fraction dropped: 255 and 0 give 127. The empty
// check keeps the division away from zero.
rgba AverageColor(const std::vector<rgba>& stops)
{
    if (stops.empty()) return rgba();
    unsigned sum[4] = {0, 0, 0, 0};
    for (const rgba& c : stops) {
        sum[0] += c.m_r;
        sum[1] += c.m_g;
        sum[2] += c.m_b;
        sum[3] += c.m_a;
    }
    const unsigned n = static_cast<unsigned>(stops.size());
    return rgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
}

// Styles lie back to back in the stream, so even fields that are not used must be read for the
// next one to start in the right place. An unknown type has no known length, hence the failure.
bool ReadFillStyle(swf_stream& in, int version, const std::map<int, smart_ptr<bitmap_info>>& bitmaps,
                   fill_style& f)
{
    const uint8_t type = in.read_u8();
    if (type == 0x00) {
        f.m_kind = fill_style::SOLID;
        f.m_color = version >= 3 ? in.read_rgba() : in.read_rgb();
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        // Gradients are drawn in the mean of their colours.
        matrix m;
        in.read_matrix(m);
        const int count = in.read_u8() & 0x0F;
        std::vector<rgba> stops;
        for (int i = 0; i < count; ++i) {
            in.read_u8();
            stops.push_back(version >= 3 ? in.read_rgba() : in.read_rgb());
        }
        // The focal gradient carries one more two-byte value after its stops.
        if (type == 0x13) in.read_u16();
        f.m_kind = fill_style::SOLID;
        f.m_color = AverageColor(stops);
    } else if (type >= 0x40 && type <= 0x43) {
        const int id = in.read_u16();
        matrix m;
        in.read_matrix(m);
        f.m_kind = fill_style::BITMAP;
        // The low bit selects clamping: 0x41 and 0x43 clamp, 0x40 and 0x42 repeat.
        f.m_clamp = (type & 1) != 0;
        f.m_bitmap_matrix.set_inverse(m);
        // A missing bitmap id is not an error: the style stays a bitmap fill with m_bitmap as
        // constructed, and the shape goes on loading.
        auto it = bitmaps.find(id);
        if (it != bitmaps.end()) f.m_bitmap = it->second;
    } else {
        log_error("gameswf: unknown fill style type 0x%02X\n", type);
        return false;
    }
    return !in.failed();
}

// Appends to both tables instead of replacing them, because a shape may bring in further styles
// midway and earlier paths still refer to the old ones.
bool ReadStyles(swf_stream& in, int version, const std::map<int, smart_ptr<bitmap_info>>& bitmaps,
                std::vector<fill_style>& fills, std::vector<line_style>& lines)
{
    unsigned count = in.read_u8();
    if (count == 0xFF && version >= 2) count = in.read_u16();
    // A style takes at least one byte, so a count larger than what remains cannot be genuine and
    // is refused before the loop starts.
    if (count > in.remaining()) return false;
    for (unsigned i = 0; i < count; ++i) {
        fill_style f;
        if (!ReadFillStyle(in, version, bitmaps, f)) return false;
        fills.push_back(f);
    }
    count = in.read_u8();
    if (count == 0xFF && version >= 2) count = in.read_u16();
    if (count > in.remaining()) return false;
    for (unsigned i = 0; i < count; ++i) {
        line_style l;
        l.m_width = in.read_u16();
        if (version >= 4) {
            in.read_ubits(2);  // start cap
            const uint32_t join = in.read_ubits(2);
            const bool has_fill = in.read_ubits(1) != 0;
            // The four bit reads add up to 2 + 2 + 1 + 11 = 16 bits, so the fields after them
            // start on a byte boundary.
            in.read_ubits(11);  // scaling, hinting, reserved, no-close, end cap
            if (join == 2) in.read_u16();
            if (has_fill) {
                fill_style f;
                if (!ReadFillStyle(in, version, bitmaps, f)) return false;
                // Lines are drawn in one colour. A gradient gives its mean, while a bitmap fill
                // leaves the colour as constructed.
                l.m_color = f.m_color;
            } else {
                l.m_color = in.read_rgba();
            }
        } else {
            l.m_color = version >= 3 ? in.read_rgba() : in.read_rgb();
        }
        lines.push_back(l);
    }
    return !in.failed();
}

// Packs the rounded x into the high half and y into the low half. Going through uint32_t stops a
// negative y from spreading its sign bits over x: (1, -1) gives 0x00000001FFFFFFFF.
int64_t Key(const point& p)
{
    const uint64_t x = static_cast<uint32_t>(static_cast<int32_t>(std::lround(p.m_x)));
    const uint64_t y = static_cast<uint32_t>(static_cast<int32_t>(std::lround(p.m_y)));
    return static_cast<int64_t>((x << 32) | y);
}

bool Same(const point& a, const point& b) { return Key(a) == Key(b); }

// Joins the boundary runs of one fill into closed contours.
std::vector<std::vector<point>> Chain(std::vector<std::vector<point>> runs)
{
    // Indexes the runs by their first point, so every run must hold at least one. Several may
    // start at the same point, hence the multimap.
    std::unordered_multimap<int64_t, size_t> starts;
    for (size_t i = 0; i < runs.size(); ++i) starts.emplace(Key(runs[i].front()), i);
    std::vector<bool> used(runs.size(), false);
    std::vector<std::vector<point>> contours;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        std::vector<point> contour = runs[i];
        // Extends the contour with an unused run that starts where it now ends, until it returns
        // to its start. For example, (0,0)-(10,0) followed by (10,0)-(10,10)-(0,0) closes after
        // one join. Each pass uses up a run, so the loop must end; if none fits, the contour is
        // kept as it stands.
        while (!Same(contour.back(), contour.front())) {
            auto range = starts.equal_range(Key(contour.back()));
            size_t next = runs.size();
            for (auto it = range.first; it != range.second; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            if (next == runs.size()) break;
            used[next] = true;
            // The first point of the next run is the one the contour already ends on, so it is
            // skipped.
            contour.insert(contour.end(), runs[next].begin() + 1, runs[next].end());
        }
        // The tessellator closes contours itself, so the repeated start point is dropped. What
        // then has fewer than three points encloses no area.
        if (contour.size() > 1 && Same(contour.back(), contour.front())) contour.pop_back();
        if (contour.size() >= 3) contours.push_back(std::move(contour));
    }
    return contours;
}

struct TessContext {
    std::vector<int16_t>* out;
    // GLU keeps raw pointers to these coordinates until the polygon ends. A deque does not move
    // its elements on push_back, so vertices added by OnCombine leave earlier pointers valid.
    std::deque<std::array<GLdouble, 3>> vertices;
    bool failed = false;
};

void GLAPIENTRY OnBegin(GLenum) {}
void GLAPIENTRY OnEdgeFlag(GLboolean) {}
void GLAPIENTRY OnEnd() {}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    auto* ctx = static_cast<TessContext*>(data);
    ctx->out->push_back(ToCoord(v[0]));
    ctx->out->push_back(ToCoord(v[1]));
}

// Called where contours cross or points merge and a new vertex is needed. Vertices carry only a
// position, so the neighbours and their weights are ignored.
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto* ctx = static_cast<TessContext*>(data);
    ctx->vertices.push_back({coords[0], coords[1], 0});
    *out = ctx->vertices.back().data();
}

void GLAPIENTRY OnError(GLenum, void* data) { static_cast<TessContext*>(data)->failed = true; }

typedef void(GLAPIENTRY* TessCallback)();

}  // namespace

// Appends the points after p0, which the caller must already have stored, and ends exactly on a so
// that the next edge joins without a gap.
void flatten_curve(const point& p0, const point& c, const point& a, float tolerance, std::vector<point>& out)
{
    // The chord error of n equal steps is |p0 - 2c + a| / (4 n^2).
    const float dx = p0.m_x - 2 * c.m_x + a.m_x, dy = p0.m_y - 2 * c.m_y + a.m_y;
    const float dd = std::sqrt(dx * dx + dy * dy);
    // Solves the error formula for n. With p0 (0,0), c (100,100), a (200,0) and tolerance 5, dd is
    // 200 and sqrt(200 / 20) is about 3.2, so n is 4.
    int n = static_cast<int>(std::ceil(std::sqrt(dd / (4 * tolerance))));
    // A straight curve gives 0 steps and is raised to 1. The cap of 64 bounds the points per
    // curve, even where a huge curve then strays past the tolerance.
    n = std::clamp(n, 1, 64);
    for (int i = 1; i < n; ++i) {
        const float t = static_cast<float>(i) / n, u = 1 - t;
        out.emplace_back(u * u * p0.m_x + 2 * u * t * c.m_x + t * t * a.m_x,
                         u * u * p0.m_y + 2 * u * t * c.m_y + t * t * a.m_y);
    }
    out.push_back(a);
}

// Appends x, y pairs, six values to a triangle. If GLU is unavailable or fails, the output is left
// at its original length.
void tessellate(const std::vector<std::vector<point>>& contours, std::vector<int16_t>& triangles)
{
    const size_t first = triangles.size();
    if (!loader::GluAvailable()) return;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return;
    TessContext ctx;
    ctx.out = &triangles;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TessCallback>(OnBegin));
    // Merely having an edge flag callback makes GLU emit separate triangles instead of fans and
    // strips, which is why OnBegin can ignore the primitive type.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<TessCallback>(OnEdgeFlag));  // triangles only
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TessCallback>(OnEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(OnError));
    // With the odd rule a contour inside another cuts a hole whichever way either one runs.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    // Stored in the same order as the loop below walks them, so the running index at finds each
    // contour's points.
    for (const auto& contour : contours)
        for (const point& p : contour) ctx.vertices.push_back({p.m_x, p.m_y, 0});
    size_t at = 0;
    gluTessBeginPolygon(tess, &ctx);
    for (const auto& contour : contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < contour.size(); ++i, ++at) gluTessVertex(tess, ctx.vertices[at].data(), ctx.vertices[at].data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Takes back partial output after an error, or when the values do not make up whole triangles.
    if (ctx.failed || (triangles.size() - first) % 6 != 0) triangles.resize(first);
}

bool shape_definition::read(swf_stream& in, int version, const std::map<int, smart_ptr<bitmap_info>>& bitmaps)
{
    in.read_rect(m_bound);
    if (version >= 4) {
        rect edges;
        in.read_rect(edges);
        in.read_u8();
    }
    if (!ReadStyles(in, version, bitmaps, m_fills, m_lines)) return false;
    size_t fill_base = 0, line_base = 0;
    int fill_bits = static_cast<int>(in.read_ubits(4));
    int line_bits = static_cast<int>(in.read_ubits(4));

    std::vector<edge_path> paths;
    edge_path current;
    point pen;
    current.m_points.push_back(pen);
    size_t total_points = 0;
    // Files the current path if it has any edge, then begins a new one at the pen with the same
    // styles. It must run before the styles change, so that the finished path keeps those it was
    // drawn with.
    auto start_path = [&]() {
        if (current.m_points.size() > 1) paths.push_back(current);
        current.m_points.assign(1, pen);
    };
    // Stored indices count from 1 within the newest tables, and 0 means none. With base 3, a
    // stored 2 becomes 4; anything past the table's end becomes -1.
    auto style_index = [](uint32_t v, size_t base, size_t count) {
        return v == 0 || base + v - 1 >= count ? -1 : static_cast<int>(base + v - 1);
    };

    for (;;) {
        // Checked before every record, so a failed stream cannot keep the loop going. One record
        // adds at most 64 points, which bounds any overshoot of the limit.
        if (in.failed() || total_points > MAX_SHAPE_POINTS) return false;
        if (in.read_ubits(1) == 0) {
            const uint32_t flags = in.read_ubits(5);
            if (flags == 0) break;
            if (flags & 0x01) {
                const int bits = static_cast<int>(in.read_ubits(5));
                const float x = static_cast<float>(in.read_sbits(bits));
                const float y = static_cast<float>(in.read_sbits(bits));
                // A move is measured from the shape's origin, not from the previous pen position.
                pen = point(x, y);
            }
            start_path();
            if (flags & 0x02) current.m_fill0 = style_index(in.read_ubits(fill_bits), fill_base, m_fills.size());
            if (flags & 0x04) current.m_fill1 = style_index(in.read_ubits(fill_bits), fill_base, m_fills.size());
            if (flags & 0x08) current.m_line = style_index(in.read_ubits(line_bits), line_base, m_lines.size());
            if ((flags & 0x10) && version >= 2) {
                // Later indices count from the start of the newly added styles, so the bases are
                // taken before ReadStyles makes the tables grow.
                fill_base = m_fills.size();
                line_base = m_lines.size();
                if (!ReadStyles(in, version, bitmaps, m_fills, m_lines)) return false;
                fill_bits = static_cast<int>(in.read_ubits(4));
                line_bits = static_cast<int>(in.read_ubits(4));
                current.m_fill0 = current.m_fill1 = current.m_line = -1;
            }
            continue;
        }
        const size_t before = current.m_points.size();
        const bool straight = in.read_ubits(1) != 0;
        // The width is stored less two, so 0 means two bits.
        const int bits = static_cast<int>(in.read_ubits(4)) + 2;
        if (straight) {
            int dx = 0, dy = 0;
            if (in.read_ubits(1)) {
                dx = in.read_sbits(bits);
                dy = in.read_sbits(bits);
            } else if (in.read_ubits(1)) {
                dy = in.read_sbits(bits);
            } else {
                dx = in.read_sbits(bits);
            }
            pen = point(pen.m_x + dx, pen.m_y + dy);
            current.m_points.push_back(pen);
        } else {
            const int cx = in.read_sbits(bits);
            const int cy = in.read_sbits(bits);
            const int ax = in.read_sbits(bits);
            const int ay = in.read_sbits(bits);
            // The control point is relative to the pen, and the anchor is relative to the control
            // point.
            const point control(pen.m_x + cx, pen.m_y + cy);
            const point anchor(control.m_x + ax, control.m_y + ay);
            flatten_curve(pen, control, anchor, CURVE_TOLERANCE, current.m_points);
            pen = anchor;
        }
        total_points += current.m_points.size() - before;
    }
    // No style change follows the last path, so it is filed here.
    start_path();

    for (size_t f = 0; f < m_fills.size(); ++f) {
        std::vector<std::vector<point>> runs;
        for (const edge_path& p : paths) {
            const int fi = static_cast<int>(f);
            // A path runs forward for its first fill and reversed for its second, which keeps each
            // fill on the same side of all its runs and lets them chain end to end. A path with
            // the same fill on both sides is interior and adds no boundary.
            if (p.m_fill0 == fi && p.m_fill1 != fi) runs.push_back(p.m_points);
            if (p.m_fill1 == fi && p.m_fill0 != fi) runs.emplace_back(p.m_points.rbegin(), p.m_points.rend());
        }
        if (runs.empty()) continue;
        shape_mesh mesh;
        mesh.m_fill = static_cast<int>(f);
        tessellate(Chain(std::move(runs)), mesh.m_triangles);
        if (!mesh.m_triangles.empty()) m_meshes.push_back(std::move(mesh));
    }
    for (const edge_path& p : paths) {
        if (p.m_line < 0) continue;
        // Continues the last strip when the style matches and the path starts where the strip
        // ends; a change of fill alone thus does not break a line. Points are flat x, y pairs, so
        // the last x sits at size() - 2.
        if (m_strips.empty() || m_strips.back().m_style != p.m_line ||
            m_strips.back().m_points[m_strips.back().m_points.size() - 2] != ToCoord(p.m_points.front().m_x) ||
            m_strips.back().m_points.back() != ToCoord(p.m_points.front().m_y)) {
            m_strips.push_back(shape_line());
            m_strips.back().m_style = p.m_line;
            m_strips.back().m_points.push_back(ToCoord(p.m_points.front().m_x));
            m_strips.back().m_points.push_back(ToCoord(p.m_points.front().m_y));
        }
        for (size_t i = 1; i < p.m_points.size(); ++i) {
            m_strips.back().m_points.push_back(ToCoord(p.m_points[i].m_x));
            m_strips.back().m_points.push_back(ToCoord(p.m_points[i].m_y));
        }
    }
    // The loop leaves on an end record before its own check runs again, so a failure in that last
    // read is caught here.
    return !in.failed();
}

// Fills are drawn first, in table order, and lines go on top of them all.
void shape_definition::display(render_handler* rh, const matrix& m, const cxform& cx) const
{
    if (!rh) return;
    rh->set_matrix(m);
    rh->set_cxform(cx);
    for (const shape_mesh& mesh : m_meshes) {
        const fill_style& f = m_fills[mesh.m_fill];
        if (f.m_kind == fill_style::SOLID) {
            rh->fill_style_color(0, f.m_color);
        } else {
            rh->fill_style_bitmap(0, f.m_bitmap.get_ptr(), f.m_bitmap_matrix,
                                  f.m_clamp ? render_handler::WRAP_CLAMP : render_handler::WRAP_REPEAT,
                                  render_handler::BLEND_NORMAL);
        }
        // The renderer is given the number of points, which is half the number of stored values.
        rh->draw_triangle_list(mesh.m_triangles.data(), static_cast<int>(mesh.m_triangles.size() / 2));
    }
    rh->fill_style_disable(0);
    rh->fill_style_disable(1);
    for (const shape_line& strip : m_strips) {
        const line_style& l = m_lines[strip.m_style];
        rh->line_style_color(l.m_color);
        rh->line_style_width(l.m_width);
        rh->draw_line_strip(strip.m_points.data(), static_cast<int>(strip.m_points.size() / 2));
    }
    if (!m_strips.empty()) rh->line_style_disable();
}

}  // namespace gameswf
