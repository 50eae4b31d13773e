// Figures for the hot paths of the math types and the random generator:
// words per second of the generator, sample-table builds of a level path and
// frustum tests of boxes. Prints figures only; nothing here fails on time.
#include <benchmark/benchmark.h>

#include "math/matrix.h"
#include "math/spline.h"
#include "math/vector.h"
#include "num/random.h"

static void BM_RandomNext(benchmark::State& state)
{
    num::RandomGenerator rng(4357u);
    for (auto _ : state) benchmark::DoNotOptimize(rng.Next());
}
BENCHMARK(BM_RandomNext);

static void BM_RandomVec2InBox(benchmark::State& state)
{
    num::RandomGenerator rng(4357u);
    const math::Vec2 a(0.0f, 10.0f), b(1.0f, 20.0f);
    for (auto _ : state) benchmark::DoNotOptimize(rng.RandomVec2(a, b));
}
BENCHMARK(BM_RandomVec2InBox);

static void BM_SplineCacheBuild(benchmark::State& state)
{
    // A ten-point path across the screen at the level loader's spacing.
    for (auto _ : state) {
        math::SplineCache2D path(0.001f);
        for (int i = 0; i < 10; ++i) path.AddPoint(math::Vec2(0.1f * i, (i % 2) ? 0.3f : 0.7f));
        benchmark::DoNotOptimize(path.GetSampleC());
    }
}
BENCHMARK(BM_SplineCacheBuild)->Unit(benchmark::kMicrosecond);

static void BM_FrustumTestBox(benchmark::State& state)
{
    math::Frustum f;
    f.Build(math::Matrix(), math::Matrix(), false, true);
    const math::Vec3 lo(-0.1f, -0.1f, 0.4f), hi(0.1f, 0.1f, 0.6f);
    for (auto _ : state) benchmark::DoNotOptimize(f.TestBox(lo, hi));
}
BENCHMARK(BM_FrustumTestBox);
