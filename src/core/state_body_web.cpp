// The state body through the browser's compression streams, whose
// "deflate" format is zlib's; the page does the work (web/library.js).
#include "core/state_body.h"
#include "host/web_result.h"

extern "C" {
// Each returns a length and leaves its output in `out`; takeWebResult turns the pair into a filled
// vector or a reason for failure.
int quelvanDeflate(const uint8_t* data, size_t size, uint8_t** out);
int quelvanInflate(const uint8_t* data, size_t size, size_t capacity, uint8_t** out);
}

quelvan::Result packStateBody(const std::vector<uint8_t>& plain, std::vector<uint8_t>& packed) {
    uint8_t* out = nullptr;
    const int length = quelvanDeflate(plain.data(), plain.size(), &out);
    // An empty reason means success. Otherwise the page's reason is quoted in the message.
    if (std::string why = quelvan::takeWebResult(length, out, packed); !why.empty())
        return "compressing the state failed (" + why + ")";
    return {};
}

// `capacity` is handed on so that the page can apply the limit while decompressing.
quelvan::Result unpackStateBody(const uint8_t* packed, size_t size, size_t capacity, std::vector<uint8_t>& plain) {
    uint8_t* out = nullptr;
    const int length = quelvanInflate(packed, size, capacity, &out);
    if (std::string why = quelvan::takeWebResult(length, out, plain); !why.empty())
        return "the body does not decompress (" + why + ")";
    return {};
}
