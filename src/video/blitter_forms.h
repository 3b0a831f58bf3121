// The forms behind the cell draws and the compositor of video/video.h: a
// plain scalar form of each, and the SIMD forms chosen at run time where the
// processor has them. Only the video's own units, its tests and its
// benchmarks include this; everyone else calls the entry points in video.h.
#pragma once

#include "video/video.h"

// The cell draws.
// The shuffle forms run on x86 processors with SSSE3 (tn_cellsUseSsse3()),
// and in WebAssembly built with -mssse3, where PSHUFB is the SIMD swizzle
// and every engine that runs the module has it.
#if defined(__x86_64__) || defined(__i386__)
#define QUELVAN_HAS_SSSE3_CELLS 1
#elif defined(__wasm__) && defined(__SSSE3__)
#define QUELVAN_HAS_SSSE3_CELLS 1
#else
#define QUELVAN_HAS_SSSE3_CELLS 0
#endif
bool tn_cellsUseSsse3();
void _displayChar8x8Scalar(pixel_t* destination, const pixel_t* palette, const uint8_t* pens);
void _displayChar8x8x512Scalar(pixel_t* destination, const pixel_t* palette, const uint8_t* pens);
#if QUELVAN_HAS_SSSE3_CELLS
void _displayChar8x8Ssse3(pixel_t* destination, const pixel_t* palette, const uint8_t* pens);
void _displayChar8x8x512Ssse3(pixel_t* destination, const pixel_t* palette, const uint8_t* pens);
#endif
// The compositor (quelvan::composeLayers). The AVX2 form runs on x86
// processors that have it (composeUsesAvx2()); WebAssembly has no such
// vectors and keeps the SSE2 form.
#if defined(__x86_64__) || defined(__i386__)
#define QUELVAN_HAS_AVX2_COMPOSE 1
#else
#define QUELVAN_HAS_AVX2_COMPOSE 0
#endif
namespace quelvan {
bool composeUsesAvx2();
void composeLayersScalar(const LayerPlanes& planes, pixel_t* output);
#if defined(__SSE2__)
void composeLayersSse2(const LayerPlanes& planes, pixel_t* output);
#endif
#if QUELVAN_HAS_AVX2_COMPOSE
void composeLayersAvx2(const LayerPlanes& planes, pixel_t* output);
#endif
}  // namespace quelvan
