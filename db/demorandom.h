// The demo generator's own PRNG (splitmix64): the same numbers for the
// same seed on every platform and library version, unlike the standard
// distributions.
#pragma once

#include <QtGlobal>

namespace r20db::detail {

class DemoRandom
{
public:
    explicit DemoRandom(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0). The modulo bias is irrelevant for demo data.
    int below(int n) { return int(next() % quint64(n)); }
    // lo .. hi inclusive.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // true with the given chance in percent.
    bool percent(int p) { return below(100) < p; }

private:
    quint64 m_state;
};

} // namespace r20db::detail
