#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tvtest
{
// Flush-to-zero and denormals-are-zero on or off while it lives, as the processor sets
// them around every block.
class FlushToZero
{
public:
    explicit FlushToZero (bool on)
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr (on ? (saved | 0x8040u) : (saved & ~0x8040u));
#else
        (void) on;
#endif
    }

    ~FlushToZero()
    {
#if defined(__SSE__)
        _mm_setcsr (saved);
#endif
    }

    FlushToZero (const FlushToZero&) = delete;
    FlushToZero& operator= (const FlushToZero&) = delete;

private:
    unsigned saved = 0;
};
} // namespace tvtest
