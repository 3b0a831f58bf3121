// Reading the monitor's command lines from file descriptor 0, with a wait
// that another thread can end.
#include "monitor/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kEnded = -1;
constexpr int kCancelled = -2;
// Without a wake-up pipe the wait looks at the cancel flag this often.
constexpr int kFallbackPollMs = 50;

// Bytes read from fd 0 that no read has consumed yet; they outlive a call.
uint8_t pending[4096];
size_t head = 0;
size_t tail = 0;
bool ended = false;

std::atomic<bool> cancelled{false};

// The self-pipe that wakes a waiting read when a cancel arrives.
struct WakePipe {
    int readEnd = -1;
    int writeEnd = -1;
    WakePipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            readEnd = aboveStandardStreams(fds[0]);
            writeEnd = aboveStandardStreams(fds[1]);
        }
        if (readEnd < 0 || writeEnd < 0) {  // half a pipe could not wake a wait
            if (readEnd >= 0) close(readEnd);
            if (writeEnd >= 0) close(writeEnd);
            readEnd = writeEnd = -1;
        }
    }

    // With standard input closed the pipe would get descriptor 0, and the
    // monitor would wait on its own pipe as if it were its input. Moved
    // clear, 0 stays closed, and the monitor's read meets the end at once.
    static int aboveStandardStreams(int fd) {
        if (fd > STDERR_FILENO) return fd;
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        return moved;
    }
};

WakePipe& wakePipe() {
    static WakePipe pipe;  // thread-safe first use from either side
    return pipe;
}

void drainWakeUps(const WakePipe& wake) {
    char drain[64];
    while (read(wake.readEnd, drain, sizeof drain) > 0) {
    }
}

void markEnded() {
    ended = true;
    head = tail = 0;
}

// Waits until fd 0 has data, reaches its end, or a cancel arrives.
int fill() {
    std::fflush(stdout);  // the user sees everything before we wait
    WakePipe& wake = wakePipe();
    for (;;) {
        if (cancelled.load()) return kCancelled;
        pollfd fds[2] = {{0, POLLIN, 0}, {wake.readEnd, POLLIN, 0}};
        bool haveWake = wake.readEnd >= 0;
        int ready = poll(fds, haveWake ? 2 : 1, haveWake ? -1 : kFallbackPollMs);
        if (ready < 0 && errno != EINTR) {
            markEnded();
            return kEnded;
        }
        if (cancelled.load()) return kCancelled;
        // A wake-up left over from a cancel already withdrawn; the flag is
        // checked again after the drain, so a new cancel is not missed.
        if (haveWake && fds[1].revents != 0) drainWakeUps(wake);
        if (ready <= 0 || fds[0].revents == 0) continue;
        ssize_t got = read(0, pending, sizeof pending);
        if (got > 0) {
            head = 0;
            tail = static_cast<size_t>(got);
            return pending[0];
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        markEnded();  // end of input, or an error we cannot read past
        return kEnded;
    }
}

// The next character (0-255) without consuming it, or kEnded / kCancelled.
int peek() {
    if (cancelled.load()) return kCancelled;
    if (head < tail) return pending[head];
    if (ended) return kEnded;
    return fill();
}

void take() { ++head; }

bool isWhiteSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// glibc converts %i through a 64-bit strtol, which saturates, and then
// stores the long into the int, keeping its low 32 bits.
int toIntAsScanf(uint64_t magnitude, bool negative) {
    constexpr uint64_t kLongLimit = uint64_t{1} << 63;
    int64_t value;
    if (negative)
        value = magnitude >= kLongLimit ? INT64_MIN : -static_cast<int64_t>(magnitude);
    else
        value = magnitude >= kLongLimit ? INT64_MAX : static_cast<int64_t>(magnitude);
    return static_cast<int>(static_cast<uint32_t>(value));
}

// %i as glibc reads it (white space already skipped): a sign, then "0x" and
// hex digits, "0" and octal digits, or decimal digits. A lone sign is
// consumed and reads nothing; "0x" without a hex digit reads 0, having
// consumed the x. Returns false only when cancelled.
bool readInteger(int& number) {
    bool negative = false;
    int c = peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        take();
        c = peek();
    }
    int base = 10;
    bool haveDigits = false;
    if (c == '0') {
        take();
        haveDigits = true;
        c = peek();
        if (c == 'x' || c == 'X') {
            take();
            base = 16;
            c = peek();
        } else {
            base = 8;
        }
    }
    constexpr uint64_t kSaturated = (uint64_t{1} << 63) + 1;
    uint64_t magnitude = 0;
    for (; c >= 0 && digitValue(c) < base; c = peek()) {
        take();
        haveDigits = true;
        uint64_t digit = digitValue(c);
        magnitude = magnitude > (kSaturated - digit) / base ? kSaturated : magnitude * base + digit;
    }
    if (c == kCancelled) return false;
    if (haveDigits) number = toIntAsScanf(magnitude, negative);
    return true;
}

}  // namespace

InputStatus readCommandLine(char& command, int& number) {
    int c = peek();
    if (c == kCancelled) return InputStatus::cancelled;
    if (c == kEnded) return InputStatus::ended;
    command = static_cast<char>(c);
    take();
    while (isWhiteSpace(c = peek())) take();
    if (c == kCancelled) return InputStatus::cancelled;
    return readInteger(number) ? InputStatus::ok : InputStatus::cancelled;
}

bool inputEnded() { return ended; }

void resetInput() {
    ended = false;
    head = tail = 0;
}

bool inputCancelled() { return cancelled.load(); }

void cancelInput(bool cancel) {
    WakePipe& wake = wakePipe();
    cancelled.store(cancel);
    if (cancel) {
        if (wake.writeEnd >= 0 && write(wake.writeEnd, "!", 1) < 0) {
            // A full pipe already holds a wake-up; the flag is what counts.
        }
    } else if (wake.readEnd >= 0) {
        drainWakeUps(wake);
    }
}
