// Composing the frame in one pass: each output pixel is the text layer's
// pixel unless that is the transparent key, else the upper background's at
// its scroll position unless that is the key, else the lower background's
// (which may be the key too: no layer drew there). The backgrounds are read
// straight out of their 512-wide caches, each row in at most three runs in
// which neither cache column wraps, so no window is copied out first. Where
// the text cells under a stretch have no ink (textInk), the text plane is
// not read there at all: most of it is blank.
//
// The scalar form is the definition and serves every processor; x86-64 and
// WebAssembly get an SSE2 form, and x86 processors with AVX2 a form chosen
// at run time. A run's last vector may overlap the one before it: the pass
// reads only the source planes, so working a pixel twice gives it twice.
#include <algorithm>

#include "video/blitter_forms.h"
#include "video/video.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if QUELVAN_HAS_AVX2_COMPOSE
#include <immintrin.h>
#endif

namespace quelvan {
namespace {

constexpr int kCacheColumnMask = kCacheWidth - 1;

constexpr uint32_t kAllInk = ~0u;

// One run of `length` pixels in which every source is contiguous, from
// output column `x` of a row whose text cells have the ink bits `ink`.
struct Run {
    const pixel_t* text;
    const pixel_t* upper;
    const pixel_t* lower;
    pixel_t* out;
    int length;
    int x;
    uint32_t ink;

    // Whether a text cell under the pixels from i on that `cells` spans has
    // ink: `cells` has a bit for each cell from the one pixel i is in.
    bool inkAt(int i, uint32_t cells) const { return (uint64_t(ink) >> (unsigned(x + i) / kCellSide) & cells) != 0; }
};

template <class ComposeRun>
void composeRows(const LayerPlanes& planes, pixel_t* output, ComposeRun composeRun) {
    for (int y = 0; y < kPlaneHeight; ++y) {
        const pixel_t* text = planes.text + y * kScreenWidth;
        const pixel_t* upper = planes.upperCache + y * kCacheWidth;
        const pixel_t* lower = planes.lowerCache + y * kCacheWidth;
        pixel_t* out = output + y * kScreenWidth;
        const uint32_t ink = planes.textInk ? planes.textInk[y / kCellSide] : kAllInk;
        for (int x = 0; x < kScreenWidth;) {
            const int upperColumn = (planes.upperScroll + x) & kCacheColumnMask;
            const int lowerColumn = (planes.lowerScroll + x) & kCacheColumnMask;
            const int length = std::min({kScreenWidth - x, kCacheWidth - upperColumn, kCacheWidth - lowerColumn});
            composeRun(Run{text + x, upper + upperColumn, lower + lowerColumn, out + x, length, x, ink});
            x += length;
        }
    }
}

inline pixel_t composePixel(pixel_t text, pixel_t upper, pixel_t lower) {
    if (text != kTransparent) return text;
    return upper != kTransparent ? upper : lower;
}

void composeRunScalar(const Run& run) {
    for (int i = 0; i < run.length; ++i)
        run.out[i] = composePixel(run.inkAt(i, 1) ? run.text[i] : kTransparent, run.upper[i], run.lower[i]);
}

// The cells a vector of `lanes` pixels can span, from the one its first is in.
constexpr uint32_t cellsSpanned(int lanes) { return (uint32_t(1) << ((lanes + 2 * kCellSide - 2) / kCellSide)) - 1; }

// The vector forms: whole vectors from the run's start, then one last vector
// ending at the run's end; a run shorter than a vector goes the scalar way.
// A row without ink (most of them) is composed of the backgrounds alone.
template <int Lanes, class ComposeVector>
inline void composeRunVectors(const Run& run, ComposeVector composeVector) {
    if (run.length < Lanes) {
        composeRunScalar(run);
        return;
    }
    const bool anyInk = run.ink != 0;
    int i = 0;
    for (; i + Lanes <= run.length; i += Lanes) composeVector(run, i, anyInk);
    if (i < run.length) composeVector(run, run.length - Lanes, anyInk);
}

}  // namespace

void composeLayersScalar(const LayerPlanes& planes, pixel_t* output) {
    composeRows(planes, output, [](const Run& run) { composeRunScalar(run); });
}

#if defined(__SSE2__)

namespace {

constexpr int kSse2Lanes = sizeof(__m128i) / sizeof(pixel_t);

inline __m128i load128(const pixel_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Per lane: keep = (over == key); over AND NOT keep, OR under AND keep.
inline __m128i select128(__m128i over, __m128i under, __m128i key) {
    const __m128i keep = _mm_cmpeq_epi16(over, key);
    return _mm_or_si128(_mm_and_si128(keep, under), _mm_andnot_si128(keep, over));
}

inline void composeVectorSse2(const Run& run, int i, bool anyInk) {
    const __m128i key = _mm_set1_epi16(static_cast<short>(kTransparent));
    __m128i result = select128(load128(run.upper + i), load128(run.lower + i), key);
    if (anyInk && run.inkAt(i, cellsSpanned(kSse2Lanes))) result = select128(load128(run.text + i), result, key);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.out + i), result);
}

}  // namespace

void composeLayersSse2(const LayerPlanes& planes, pixel_t* output) {
    composeRows(planes, output, [](const Run& run) { composeRunVectors<kSse2Lanes>(run, composeVectorSse2); });
}

#endif

#if QUELVAN_HAS_AVX2_COMPOSE

namespace {

constexpr int kAvx2Lanes = sizeof(__m256i) / sizeof(pixel_t);

__attribute__((target("avx2"))) inline __m256i load256(const pixel_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// blendv takes `under` where `over` is the key.
__attribute__((target("avx2"))) inline __m256i select256(__m256i over, __m256i under, __m256i key) {
    return _mm256_blendv_epi8(over, under, _mm256_cmpeq_epi16(over, key));
}

__attribute__((target("avx2"))) inline void composeVectorAvx2(const Run& run, int i, bool anyInk) {
    const __m256i key = _mm256_set1_epi16(static_cast<short>(kTransparent));
    __m256i result = select256(load256(run.upper + i), load256(run.lower + i), key);
    if (anyInk && run.inkAt(i, cellsSpanned(kAvx2Lanes))) result = select256(load256(run.text + i), result, key);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(run.out + i), result);
}

bool detectAvx2() {
    __builtin_cpu_init();  // may run before the library's own start-up detection
    return __builtin_cpu_supports("avx2");
}

const bool kHasAvx2 = detectAvx2();

}  // namespace

bool composeUsesAvx2() { return kHasAvx2; }

// flatten: the row walk and the lambda are inlined into this function, so
// that the AVX2 vector code is inlined into them in turn.
__attribute__((target("avx2"), flatten)) void composeLayersAvx2(const LayerPlanes& planes, pixel_t* output) {
    composeRows(planes, output, [](const Run& run) { composeRunVectors<kAvx2Lanes>(run, composeVectorAvx2); });
}

#else

bool composeUsesAvx2() { return false; }

#endif

void composeLayers(const LayerPlanes& planes, pixel_t* output) {
#if QUELVAN_HAS_AVX2_COMPOSE
    if (kHasAvx2) {
        composeLayersAvx2(planes, output);
        return;
    }
#endif
#if defined(__SSE2__)
    composeLayersSse2(planes, output);
#else
    composeLayersScalar(planes, output);
#endif
}

}  // namespace quelvan
