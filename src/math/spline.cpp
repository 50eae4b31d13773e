/*
 * Evaluates, measures, edits and searches a 2D curve that runs through its control points, and
 * samples it at a given spacing. Each point is a heap object owned by the spline and also caches
 * the length of the segment that starts at it. Edits mark lengths as stale, and the length getters
 * recompute them on demand; lookups by distance and curve picking rest on those lengths.
 * SplineCache2D builds its sample table from the same distance lookup when a query finds no cache.
 */
#include "math/spline.h"

#include <cmath>

#include "util/log.h"

namespace math {

namespace {
// A real length is never negative, so any value below 0 can mean that it must be recomputed.
const float STALE = -1.0f;
// A sample table beyond this is a broken spacing or length, not a path.
const int MAX_SAMPLES = 1 << 22;

// Index of a float position; anything that is not a sane index maps to -1
// so that it falls out of range instead of overflowing the conversion.
int FloorIndex(float x)
{
    // The negated test also catches NaN, and 2.0e9 stays below the largest 32-bit int.
    if (!(x >= 0.0f) || x >= 2.0e9f) return -1;
    return static_cast<int>(std::floor(x));
}
}  // namespace

Spline2D::Spline2D()
    : m_MaxPoints(50),
      m_DrawPieces(10),
      m_Subdivisions(20),
      m_Aspect(1.0f),
      m_PickRadius(0.02f),
      m_SnapTolerance(0.02f),
      m_Length(STALE),
      m_Type(CURVE_CATMULL_ROM)
{
}

Spline2D::~Spline2D()
{
    // The qualified name picks this class's DeletePoint; any derived part of the object is already
    // destroyed here.
    for (Point* p : m_Points) Spline2D::DeletePoint(p);
    m_Points.clear();
}

void Spline2D::DeletePoint(Point* point)
{
    delete point;
}

// Measures with y scaled back by the aspect: at aspect 2, (3, 8) becomes (3, 4) and the length is
// 5. An aspect of 0 turns the scaling off.
float Spline2D::AspectLength(Vec2 d) const
{
    if (m_Aspect != 0.0f) d.y /= m_Aspect;
    return d.Magnitude();
}

// The pointer survives insertions, since the points are allocated one by one, but not removal of
// its point. Writing through it leaves the cached lengths as they are; SetPoint marks them stale.
Vec2* Spline2D::GetPoint(int i)
{
    if (i < 0 || i >= GetNodeC()) return nullptr;
    return &m_Points[i]->pos;
}

bool Spline2D::GetPointPos(int i, Vec2& out) const
{
    if (i < 0 || i >= GetNodeC()) return false;
    out = m_Points[i]->pos;
    return true;
}

// An index outside the list appends, and a full spline ignores the call. The segment before the
// new point now ends there, so its cached length is dropped.
void Spline2D::InsertPoint(int i, const Vec2& pos)
{
    const int count = GetNodeC();
    if (count >= m_MaxPoints) return;
    Point* p = new Point{pos, STALE, 0};
    if (i < 0 || i >= count) {
        if (count > 0) m_Points.back()->length = STALE;
        m_Points.push_back(p);
    } else {
        if (i > 0) m_Points[i - 1]->length = STALE;
        m_Points.insert(m_Points.begin() + i, p);
    }
    m_Length = STALE;
}

// Finds the place before inserting, because the new point changes the curve. With segment lengths
// 4 and 6, distance 5 passes the first sum, 4, and stops at 10, giving index 2. The full length
// exceeds no sum and so appends.
void Spline2D::InsertPointAtDistance(float distance, int* outIndex)
{
    const float total = GetLength();
    if (!(distance > 0.0f)) distance = 0.0f;
    if (distance > total) distance = total;
    const Vec2 pos = GetPosition(distance, POS_DISTANCE);
    int index = GetNodeC();
    float sum = 0.0f;
    for (int s = 0; s + 1 < GetNodeC(); ++s) {
        sum += GetSegmentLength(s);
        if (sum > distance) {
            index = s + 1;
            break;
        }
    }
    InsertPoint(index, pos);
    if (outIndex) *outIndex = index;
}

void Spline2D::RemovePoint(int i)
{
    if (i < 0 || i >= GetNodeC()) return;
    if (i > 0) m_Points[i - 1]->length = STALE;
    // The vector holds plain pointers, so the object must be freed before erase drops the last
    // reference to it.
    DeletePoint(m_Points[i]);
    m_Points.erase(m_Points.begin() + i);
    m_Length = STALE;
}

void Spline2D::SetPoint(int i, const Vec2& pos)
{
    if (i < 0 || i >= GetNodeC()) return;
    m_Points[i]->pos = pos;
    m_Points[i]->length = STALE;
    if (i >= 1) m_Points[i - 1]->length = STALE;
    m_Length = STALE;
}

void Spline2D::SetPointData(int i, int value)
{
    if (i < 0 || i >= GetNodeC()) return;
    m_Points[i]->data = value;
}

int Spline2D::GetPointData(int i) const
{
    if (i < 0 || i >= GetNodeC()) return 0;
    return m_Points[i]->data;
}

void Spline2D::Clear()
{
    for (Point* p : m_Points) DeletePoint(p);
    m_Points.clear();
    m_Length = STALE;
}

// The Catmull-Rom weights are the Hermite form multiplied out, so both types trace the same curve
// apart from rounding. At t = 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add
// up to 1.
Vec2 Spline2D::Interpolate(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, const float& t) const
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    if (m_Type == CURVE_CATMULL_ROM) {
        const float w0 = -0.5f * t3 + t2 - 0.5f * t;
        const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
        const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
        const float w3 = 0.5f * t3 - 0.5f * t2;
        return p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3;
    }
    if (m_Type == CURVE_HERMITE) {
        // Cubic Hermite between p1 and p2 with the central-difference tangents.
        const Vec2 m1 = (p2 - p0) * 0.5f;
        const Vec2 m2 = (p3 - p1) * 0.5f;
        const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const float h10 = t3 - 2.0f * t2 + t;
        const float h01 = -2.0f * t3 + 3.0f * t2;
        const float h11 = t3 - t2;
        return p1 * h00 + m1 * h10 + p2 * h01 + m2 * h11;
    }
    return p1 + (p2 - p1) * t;
}

// The caller must ensure that points i and i + 1 exist. At either end of the spline the missing
// neighbour is replaced by the end point itself.
void Spline2D::GetSegmentPoints(int i, Vec2& p0, Vec2& p1, Vec2& p2, Vec2& p3) const
{
    const int count = GetNodeC();
    p1 = m_Points[i]->pos;
    p2 = m_Points[i + 1]->pos;
    p0 = (i > 0) ? m_Points[i - 1]->pos : p1;
    p3 = (i + 2 < count) ? m_Points[i + 2]->pos : p2;
}

// Adds up m_Subdivisions straight chords and keeps the sum until an edit marks it stale. An index
// without a segment has length 0.
float Spline2D::GetSegmentLength(int i)
{
    if (i < 0 || i + 1 >= GetNodeC()) return 0.0f;
    Point* pt = m_Points[i];
    if (pt->length < 0.0f) {
        Vec2 p0, p1, p2, p3;
        GetSegmentPoints(i, p0, p1, p2, p3);
        float length = 0.0f;
        Vec2 prev = p1;
        const float inv = 1.0f / static_cast<float>(m_Subdivisions);
        for (int k = 1; k <= m_Subdivisions; ++k) {
            const float t = static_cast<float>(k) * inv;
            const Vec2 q = Interpolate(p0, p1, p2, p3, t);
            length += AspectLength(q - prev);
            prev = q;
        }
        pt->length = length;
    }
    return pt->length;
}

// Hands out the cache itself, so a reference kept across an edit will read STALE.
float& Spline2D::GetLength()
{
    if (m_Length < 0.0f) {
        m_Length = 0.0f;
        float sum = 0.0f;
        for (int i = 0; i + 1 < GetNodeC(); ++i) sum += GetSegmentLength(i);
        m_Length = sum;
    }
    return m_Length;
}

Vec2 Spline2D::GetPos(int i, const float& t)
{
    const int count = GetNodeC();
    if (count < 2) return Vec2();
    if (i < 0) return m_Points[0]->pos;
    if (i >= count - 1) return m_Points[count - 1]->pos;
    if (t < 0.0f) return m_Points[i]->pos;
    if (t > 1.0f) return m_Points[i + 1]->pos;
    Vec2 p0, p1, p2, p3;
    GetSegmentPoints(i, p0, p1, p2, p3);
    return Interpolate(p0, p1, p2, p3, t);
}

Vec2 Spline2D::GetPosition(const float& value, const int& mode)
{
    const int count = GetNodeC();
    if (count < 2) return Vec2();
    if (!(value > 0.0f)) return m_Points[0]->pos;

    float distance = value;
    if (mode == POS_SEGMENT && value < static_cast<float>(count - 1)) {
        const int d = static_cast<int>(std::floor(value));
        const float length = GetSegmentLength(d);
        // A segment of no length has a single position: its start.
        const float t = (length > 0.0f) ? (value - static_cast<float>(d)) / length : 0.0f;
        return GetPos(d, t);
    }
    // In segment mode value is at least count - 1 here, hence at least 1, so the product reaches
    // the full length and the end point results.
    if (mode == POS_FRACTION || mode == POS_SEGMENT) distance = value * GetLength();

    if (distance < GetLength()) {
        float s = distance;
        for (int i = 0; i + 1 < count; ++i) {
            const float length = GetSegmentLength(i);
            // With lengths 4 and 6, distance 7 leaves s = 3 in the second segment and t = 0.5. The
            // strict test skips segments of no length, so the division is never by 0. Since t is a
            // plain share of the length, speed may still vary within a curved segment.
            if (s < length) {
                const float t = s / length;
                return GetPos(i, t);
            }
            s -= length;
        }
    }
    return m_Points[count - 1]->pos;
}

// Returns the first point within reach in index order, not the nearest. A radius of 0 or less
// selects m_PickRadius.
bool Spline2D::FindPoint(const Vec2& pos, int* outIndex, const float& radius)
{
    const float r = (radius <= 0.0f) ? m_PickRadius : radius;
    for (int i = 0; i < GetNodeC(); ++i) {
        if (AspectLength(pos - m_Points[i]->pos) < r) {
            if (outIndex) *outIndex = i;
            return true;
        }
    }
    return false;
}

// Tests the straight lines between points, not the curve, and takes the first within tolerance.
// From (0, 0) to (4, 0), position (1, 0.01) gives h = 4 / 16 = 0.25 and a distance of 0.01.
// Projections that land exactly on an end do not count.
bool Spline2D::FindSegment(const Vec2& pos, int* outSegment, Vec2* outPoint, const float& tolerance)
{
    if (GetNodeC() < 2) return false;
    const float tol = (tolerance <= 0.0f) ? m_SnapTolerance : tolerance;
    for (int i = 0; i + 1 < GetNodeC(); ++i) {
        const Vec2 a = m_Points[i]->pos;
        const Vec2 s = m_Points[i + 1]->pos - a;
        const float ss = Dot(s, s);
        // Two equal points have no straight segment to project on.
        if (ss == 0.0f) continue;
        const float h = Dot(s, pos - a) / ss;
        if (h > 0.0f && h < 1.0f) {
            const Vec2 q = a + s * h;
            if ((pos - q).Magnitude() < tol) {
                if (outSegment) *outSegment = i;
                if (outPoint) *outPoint = q;
                return true;
            }
        }
    }
    return false;
}

bool Spline2D::FindCurveDistance(const Vec2& pos, float* outDistance, const float& tolerance)
{
    const float tol = (tolerance <= 0.0f) ? m_SnapTolerance : tolerance;
    const float byTolerance = static_cast<float>(m_Subdivisions) * tol;
    const float byLength = 0.1f * GetLength();
    const float limit = byTolerance < byLength ? byTolerance : byLength;

    int segment = -1;
    float r = tol;
    // The curve can bulge away from the straight lines, so the search widens by one tolerance per
    // round. With tolerance 0.02, 20 subdivisions and length 2, the limit is the smaller of 0.4
    // and 0.2. The final check against the curve still uses the original tolerance.
    for (int step = 1;; ++step) {
        if (FindSegment(pos, &segment, nullptr, r)) break;
        segment = -1;
        r = tol * static_cast<float>(step + 1);
        if (!(r < limit)) break;
    }
    if (segment < 0) return false;

    Vec2 p0, p1, p2, p3;
    GetSegmentPoints(segment, p0, p1, p2, p3);
    const float n = static_cast<float>(m_Subdivisions);
    bool found = false;
    float best = 0.0f, u = 0.0f;
    Vec2 q0 = Interpolate(p0, p1, p2, p3, 0.0f);
    for (int k = 0; k < m_Subdivisions; ++k) {
        const float t = static_cast<float>(k + 1) / n;
        const Vec2 q1 = Interpolate(p0, p1, p2, p3, t);
        const Vec2 c = q1 - q0;
        const float cc = Dot(c, c);
        if (cc > 0.0f) {
            const float h = Dot(c, pos - q0) / cc;
            if (h >= 0.0f && h <= 1.0f) {
                const Vec2 a = q0 + c * h;
                const float e = (pos - a).Magnitude();
                if (!found || e < best) {
                    found = true;
                    best = e;
                    // Chord k covers k / n to (k + 1) / n: halfway along chord 5 of 20 gives 0.025
                    // + 0.25 = 0.275.
                    u = ((a - q0).Magnitude() / std::sqrt(cc)) / n + static_cast<float>(k) / n;
                }
            }
        }
        q0 = q1;
    }
    if (!found || best > tol) return false;
    if (outDistance) {
        float before = 0.0f;
        for (int i = 0; i < segment; ++i) before += GetSegmentLength(i);
        *outDistance = before + u * GetSegmentLength(segment);
    }
    return true;
}

// GetPosition divides the distance within a segment by its length, which undoes the multiplication
// in FindCurveDistance and returns to the parameter found there.
bool Spline2D::SnapToSpline(const Vec2& pos, Vec2* outPoint, const float& tolerance)
{
    float distance = 0.0f;
    if (!FindCurveDistance(pos, &distance, tolerance)) return false;
    if (outPoint) *outPoint = GetPosition(distance, POS_DISTANCE);
    return true;
}

void Spline2D::VisitControlPolygon()
{
    const int count = GetNodeC();
    if (count < 2) return;
    for (int i = 0; i + 1 < count; ++i) {
        VisitLine(m_Points[i]->pos, m_Points[i + 1]->pos);
        VisitPoint(m_Points[i]->pos);
    }
    // The last point starts no segment, so the loop has not visited it.
    VisitPoint(m_Points[count - 1]->pos);
}

// Uses m_DrawPieces rather than m_Subdivisions, so drawing detail does not affect measured
// lengths.
void Spline2D::VisitCurve()
{
    if (GetNodeC() < 2) return;
    const float inv = 1.0f / static_cast<float>(m_DrawPieces);
    for (int i = 0; i + 1 < GetNodeC(); ++i) {
        Vec2 p0, p1, p2, p3;
        GetSegmentPoints(i, p0, p1, p2, p3);
        Vec2 prev = p1;
        for (int k = 1; k <= m_DrawPieces; ++k) {
            const float t = static_cast<float>(k) * inv;
            const Vec2 q = Interpolate(p0, p1, p2, p3, t);
            VisitLine(prev, q);
            prev = q;
        }
    }
}

SplineCache2D::SplineCache2D(const float& spacing) : m_SampleC(0), m_Spacing(spacing) {}

SplineCache2D::~SplineCache2D()
{
    ClearCache();
}

void SplineCache2D::ClearCache()
{
    m_Samples.clear();
    m_Samples.shrink_to_fit();
    m_SampleC = 0;
}

// Walks the curve in quarter spacings and keeps a position whenever a full spacing has been
// covered. Length 10 at spacing 3 allows ceil(3.33) = 4 samples, sought every 0.75. On an error
// the table stays empty.
void SplineCache2D::BuildCache()
{
    ClearCache();
    if (GetNodeC() < 2) return;
    const float length = GetLength();
    if (!(m_Spacing > 0.0f)) {
        LOG_MSG(util::MSG_ERROR) << "Spline sample spacing must be above 0, got " << m_Spacing;
        return;
    }
    const double wanted = std::ceil(static_cast<double>(length) / m_Spacing);
    // Checked as a double before the conversion to int; the negated form also rejects NaN.
    if (!(wanted <= MAX_SAMPLES)) {
        LOG_MSG(util::MSG_ERROR) << "Spline of length " << length << " needs too many samples at spacing "
                                 << m_Spacing;
        return;
    }
    // A curve shorter than one spacing still keeps its start sample.
    const int capacity = wanted < 1.0 ? 1 : static_cast<int>(wanted);
    m_Samples.reserve(capacity);
    m_Samples.push_back(Sample{m_Points[0]->pos, 0.0f});
    m_SampleC = 1;
    float accumulated = 0.0f;
    Vec2 previous = m_Points[0]->pos;
    // The bound is at most 2^24, so j converts to float exactly.
    for (int j = 1; j < 4 * capacity && m_SampleC < capacity; ++j) {
        const float d = static_cast<float>(j) * 0.25f * m_Spacing;
        if (d > length) break;
        const Vec2 q = GetPosition(d, POS_DISTANCE);
        accumulated += AspectLength(q - previous);
        if (accumulated >= m_Spacing) {
            m_Samples.push_back(Sample{q, d});
            ++m_SampleC;
            // The overshoot carries over to the next sample, so it does not pile up along the
            // curve.
            accumulated -= m_Spacing;
        }
        previous = q;
    }
}

int SplineCache2D::GetSampleC()
{
    if (!HasCache()) BuildCache();
    return m_SampleC;
}

Vec2 SplineCache2D::GetSample(int i)
{
    if (!HasCache()) BuildCache();
    if (i < 0 || i >= m_SampleC) return Vec2();
    return m_Samples[i].pos;
}

Vec2 SplineCache2D::GetSampleLerp(int i, float t)
{
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    // This call comes first because it builds a missing cache; m_SampleC is read just below.
    const Vec2 a = GetSample(i);
    // Past the last sample the curve holds its end instead of falling
    // toward the origin.
    const Vec2 b = (i >= 0 && i + 1 >= m_SampleC) ? a : GetSample(i + 1);
    return a + (b - a) * t;
}

// Position 2.25 blends samples 2 and 3 with weight 0.25; a negative or NaN position gives a
// default Vec2.
Vec2 SplineCache2D::GetSampleAt(float x)
{
    const int i = FloorIndex(x);
    if (i < 0) return GetSample(-1);
    const float frac = x - static_cast<float>(i);
    if (frac == 0.0f) return GetSample(i);
    return GetSampleLerp(i, frac);
}

float SplineCache2D::GetSampleDistance(int i)
{
    if (!HasCache()) BuildCache();
    if (i < 0 || i >= m_SampleC) return 0.0f;
    return m_Samples[i].distance;
}

float SplineCache2D::GetSampleDistanceAt(float x)
{
    const int i = FloorIndex(x);
    if (i < 0) return 0.0f;
    const float frac = x - static_cast<float>(i);
    // Also builds a missing cache before m_SampleC is read. Distances 3 and 6 at samples 1 and 2
    // give 4.5 for x = 1.5.
    const float d0 = GetSampleDistance(i);
    // Held at the last sample, like the positions.
    const float d1 = (frac == 0.0f || i + 1 >= m_SampleC) ? d0 : GetSampleDistance(i + 1);
    return d0 + (d1 - d0) * frac;
}

int SplineCache2D::FindNearestSample(const Vec2& pos, int begin, int end)
{
    if (!HasCache()) BuildCache();
    // The range excludes end. A bad begin becomes 0 first, then an end at or before begin, or past
    // the table, becomes the sample count, so 0, 0 searches everything. Ties keep the lower index,
    // and an empty table gives -1.
    if (begin < 0 || begin >= m_SampleC) begin = 0;
    if (begin >= end || end > m_SampleC) end = m_SampleC;
    int best = -1;
    float bestDist = 0.0f;
    for (int i = begin; i < end; ++i) {
        const float d = AspectLength(m_Samples[i].pos - pos);
        if (best < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

}  // namespace math
