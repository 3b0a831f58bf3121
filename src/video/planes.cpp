// The pixel planes every layer draws into. Static, zero (black) at start and
// never cleared as a whole: the caches and texte keep their pixels between
// frames, render_offscreen is rewritten by every drawn frame.
#include "video/video.h"

// Cache-line aligned: the compositor streams whole planes.
alignas(64) pixel_t render_offscreen[65536];
alignas(64) pixel_t scrolling[2 * 131072];
alignas(64) pixel_t texte[65536];
