// The SHA-1 for the web build: the browser's Web Crypto (crypto.subtle,
// node's too), through the page's library (web/library.js). It only
// answers asynchronously, so the call waits through Asyncify: the wasm
// stack unwinds to the page and comes back with the digest. Only a ROM load
// calls it, never a frame.
#include "checksums/rom_checksums.h"

// Writes the 20 bytes of the digest of [data, data + size) to `digest`.
extern "C" void quelvanSha1(const uint8_t* data, size_t size, uint8_t* digest);

Sha1Digest sha1Of(const uint8_t* data, size_t size) {
    Sha1Digest digest{};
    quelvanSha1(data, size, digest.data());
    return digest;
}
