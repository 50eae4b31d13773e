#pragma once
#include <vector>

#include "math/vector.h"

namespace math {

// A 2D curve through its control points, in normalised screen units. Each
// segment is a cubic of the four neighbouring points (Catmull-Rom by
// default), so the curve passes through every control point. Segment lengths
// are measured along the curve and cached until the points change.
class Spline2D {
public:
    enum CurveType { CURVE_CATMULL_ROM = 0, CURVE_HERMITE = 1, CURVE_LINEAR = 2 };
    // Modes of GetPosition.
    enum PositionMode { POS_DISTANCE = 0, POS_SEGMENT = 1, POS_FRACTION = 2 };

    struct Point {
        Vec2 pos;
        float length;  // of the segment from this point to the next; < 0 when stale
        int data;      // free for the user
    };

    Spline2D();
    virtual ~Spline2D();
    Spline2D(const Spline2D&) = delete;
    Spline2D& operator=(const Spline2D&) = delete;

    int GetNodeC() const { return static_cast<int>(m_Points.size()); }
    int GetDrawPieces() const { return m_DrawPieces; }
    int GetSubdivisions() const { return m_Subdivisions; }
    int GetMaxPoints() const { return m_MaxPoints; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }

    Vec2* GetPoint(int i);
    bool GetPointPos(int i, Vec2& out) const;
    void AddPoint(const Vec2& pos) { InsertPoint(-1, pos); }
    void InsertPoint(int i, const Vec2& pos);
    void InsertPointAtDistance(float distance, int* outIndex);
    void RemovePoint(int i);
    void SetPoint(int i, const Vec2& pos);
    void SetPointData(int i, int value);
    int GetPointData(int i) const;
    virtual void Clear();

    Vec2 Interpolate(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, const float& t) const;
    // The four points of segment i: the ends repeat at the first and last segment.
    void GetSegmentPoints(int i, Vec2& p0, Vec2& p1, Vec2& p2, Vec2& p3) const;
    Vec2 GetPos(int i, const float& t);
    Vec2 GetPosition(const float& value, const int& mode);
    float& GetLength();
    // The length of segment i, measured when stale; 0 for an index out of range.
    float GetSegmentLength(int i);

    bool FindPoint(const Vec2& pos, int* outIndex, const float& radius);
    bool FindSegment(const Vec2& pos, int* outSegment, Vec2* outPoint, const float& tolerance);
    bool FindCurveDistance(const Vec2& pos, float* outDistance, const float& tolerance);
    bool SnapToSpline(const Vec2& pos, Vec2* outPoint, const float& tolerance);

    void VisitControlPolygon();
    void VisitCurve();

protected:
    virtual void VisitLine(const Vec2& from, const Vec2& to) {}
    virtual void VisitPoint(const Vec2& point) {}
    virtual void DeletePoint(Point* point);

    float AspectLength(Vec2 d) const;

    int m_MaxPoints;
    int m_DrawPieces;
    int m_Subdivisions;
    float m_Aspect;
    float m_PickRadius;
    float m_SnapTolerance;
    std::vector<Point*> m_Points;
    float m_Length;
    int m_Type;
};

// A spline with a table of samples taken at regular distances along it. The
// table is built at its first use and kept until ClearCache: changing the
// points does not rebuild it.
class SplineCache2D : public Spline2D {
public:
    struct Sample {
        Vec2 pos;
        float distance;  // along the spline where it was taken
    };

    explicit SplineCache2D(const float& spacing);
    ~SplineCache2D() override;

    int GetSampleC();
    Vec2 GetSample(int i);
    Vec2 GetSampleLerp(int i, float t);
    Vec2 GetSampleAt(float x);
    float GetSampleDistance(int i);
    float GetSampleDistanceAt(float x);
    int FindNearestSample(const Vec2& pos, int begin, int end);
    void ClearCache();
    float GetSpacing() const { return m_Spacing; }

private:
    void BuildCache();
    // Fewer than two points leave no table, so the next use tries again.
    bool HasCache() const { return !m_Samples.empty(); }

    std::vector<Sample> m_Samples;
    int m_SampleC;
    float m_Spacing;
};

}  // namespace math
