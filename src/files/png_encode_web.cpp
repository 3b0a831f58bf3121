// encodePng for the web build: the browser's own canvas encoder, through
// the page's library (web/library.js), waited for through Asyncify.
#include "files/png_image.h"
#include "host/web_result.h"

extern "C" int quelvanEncodePng(const uint8_t* rgb, int width, int height, uint8_t** out);

quelvan::Result encodePng(const RgbImage& image, std::vector<uint8_t>& bytes) {
    uint8_t* out = nullptr;
    const int length = quelvanEncodePng(image.rgb.data(), image.width, image.height, &out);
    return quelvan::takeWebResult(length, out, bytes);
}
