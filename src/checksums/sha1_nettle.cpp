// The SHA-1 from nettle, for builds that have it.
#include <nettle/sha1.h>

#include "checksums/rom_checksums.h"

Sha1Digest sha1Of(const uint8_t* data, size_t size) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, size, data);
    Sha1Digest digest;
    sha1_digest(&context, digest.size(), digest.data());
    return digest;
}
