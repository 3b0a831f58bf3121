// Placeholder until the frame step lands.
#include "driver/frame.h"

#include "video/video.h"

uint16_t* tn_render(bool, bool, int) { return render_offscreen; }
