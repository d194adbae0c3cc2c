#include "authoring/chunk_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace zev::authoring {
namespace {

// ---------------------------------------------------------------- token format

constexpr uint32_t kShortLiteralMax = 63;
constexpr uint32_t kLongLiteralMax = 16383;
constexpr uint32_t kShortCopyMax = 255;
constexpr uint32_t kMinCopy = 3;  // a copy of 3 costs 3 bytes; shorter ones never pay

// Costs are bytes * kUnit + tokens, so that among parses of equal size the one with fewer
// tokens wins (a chunk has at most 32767 tokens, below kUnit).
constexpr int64_t kUnit = int64_t{1} << 16;
constexpr int64_t kInfinite = std::numeric_limits<int64_t>::max() / 4;

// ---------------------------------------------------------------- match index

// Suffix array, inverse and LCP range-minimum table over a span of the input. The longest
// match of suffix i among any set of suffixes is reached at i's nearest neighbours of the
// set in suffix order, and their LCP with i is a range minimum of the LCP array.
class MatchIndex {
  public:
    void build(const uint8_t* s, uint32_t n) {
        n_ = n;
        buildSuffixArray(s, n);
        buildLcp(s, n);
    }
    uint32_t size() const { return n_; }
    int32_t rankOf(uint32_t i) const { return rank_[i]; }
    int32_t suffixAt(int32_t r) const { return sa_[r]; }
    // Minimum of lcp[l..r], 1 <= l <= r < n: the common prefix of the suffixes ranked l-1 and r.
    uint32_t lcpBetween(int32_t l, int32_t r) const {
        const uint32_t span = static_cast<uint32_t>(r - l + 1);
        const int k = std::bit_width(span) - 1;
        const uint16_t* level = table_.data() + static_cast<size_t>(k) * n_;
        return std::min(level[l], level[r - (1 << k) + 1]);
    }

  private:
    void buildSuffixArray(const uint8_t* s, uint32_t n) {
        sa_.assign(n, 0);
        rank_.assign(n, 0);
        std::vector<int32_t> tmp(n);
        std::vector<int32_t> count(std::max<uint32_t>(256, n) + 1, 0);
        if (n == 0) return;
        for (uint32_t i = 0; i < n; ++i) ++count[s[i]];
        for (int c = 1; c < 256; ++c) count[c] += count[c - 1];
        for (uint32_t i = n; i-- > 0;) sa_[--count[s[i]]] = static_cast<int32_t>(i);
        rank_[sa_[0]] = 0;
        for (uint32_t r = 1; r < n; ++r)
            rank_[sa_[r]] = rank_[sa_[r - 1]] + (s[sa_[r]] != s[sa_[r - 1]]);
        int32_t classes = rank_[sa_[n - 1]] + 1;
        const int32_t size = static_cast<int32_t>(n);
        for (int32_t k = 1; classes < size; k <<= 1) {
            // Order by the second key (rank at i + k, missing = lowest), then stable by the first.
            int32_t idx = 0;
            for (int32_t i = std::max(0, size - k); i < size; ++i) tmp[idx++] = i;
            for (int32_t r = 0; r < size; ++r)
                if (sa_[r] >= k) tmp[idx++] = sa_[r] - k;
            std::fill(count.begin(), count.begin() + classes, 0);
            for (int32_t i = 0; i < size; ++i) ++count[rank_[i]];
            for (int32_t c = 1; c < classes; ++c) count[c] += count[c - 1];
            for (int32_t r = size; r-- > 0;) sa_[--count[rank_[tmp[r]]]] = tmp[r];
            tmp[sa_[0]] = 0;
            for (int32_t r = 1; r < size; ++r) {
                const int32_t a = sa_[r - 1], b = sa_[r];
                const int32_t a2 = a + k < size ? rank_[a + k] : -1;
                const int32_t b2 = b + k < size ? rank_[b + k] : -1;
                tmp[b] = tmp[a] + (rank_[a] != rank_[b] || a2 != b2);
            }
            rank_.swap(tmp);
            classes = rank_[sa_[n - 1]] + 1;
        }
    }

    void buildLcp(const uint8_t* s, uint32_t n) {
        int levels = 1;
        while ((uint32_t{1} << levels) <= n) ++levels;
        table_.assign(static_cast<size_t>(levels) * n, 0);
        uint16_t* lcp = table_.data();
        uint32_t h = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (rank_[i] == 0) {
                h = 0;
                continue;
            }
            const uint32_t j = static_cast<uint32_t>(sa_[rank_[i] - 1]);
            while (i + h < n && j + h < n && s[i + h] == s[j + h]) ++h;
            lcp[rank_[i]] = static_cast<uint16_t>(std::min<uint32_t>(h, 0xFFFF));
            if (h > 0) --h;
        }
        for (int k = 1; k < levels; ++k) {
            const uint16_t* prev = table_.data() + static_cast<size_t>(k - 1) * n;
            uint16_t* cur = table_.data() + static_cast<size_t>(k) * n;
            const uint32_t half = uint32_t{1} << (k - 1);
            for (uint32_t i = 0; i + (uint32_t{1} << k) <= n; ++i)
                cur[i] = std::min(prev[i], prev[i + half]);
        }
    }

    uint32_t n_ = 0;
    std::vector<int32_t> sa_, rank_;
    std::vector<uint16_t> table_;  // level k at k * n: minima of 2^k consecutive LCP values
};

// A set of ranks with fast predecessor and successor: a 64-ary tree of bit words.
class RankSet {
  public:
    void reset(uint32_t n) {
        levels_.clear();
        uint32_t m = std::max<uint32_t>(n, 1);
        do {
            const uint32_t words = (m + 63) / 64;
            levels_.emplace_back(words, 0);
            m = words;
        } while (m > 1);
    }
    void clear() {
        for (auto& level : levels_) std::fill(level.begin(), level.end(), 0);
    }
    void insert(uint32_t x) {
        for (auto& level : levels_) {
            uint64_t& word = level[x >> 6];
            const bool had = word != 0;
            word |= uint64_t{1} << (x & 63);
            if (had) return;
            x >>= 6;
        }
    }
    // Largest member below x, or -1.
    int64_t before(uint32_t x) const {
        if (x == 0) return -1;
        int64_t pos = static_cast<int64_t>(x) - 1;
        size_t l = 0;
        int64_t idx;
        for (;;) {
            if (pos < 0) return -1;
            const uint64_t bit = static_cast<uint64_t>(pos) & 63;
            const uint64_t mask = bit == 63 ? ~uint64_t{0} : (uint64_t{2} << bit) - 1;
            const uint64_t word = levels_[l][static_cast<size_t>(pos >> 6)] & mask;
            if (word != 0) {
                idx = (pos & ~int64_t{63}) | (63 - std::countl_zero(word));
                break;
            }
            if (l + 1 == levels_.size()) return -1;
            pos = (pos >> 6) - 1;
            ++l;
        }
        while (l > 0) {
            --l;
            const uint64_t word = levels_[l][static_cast<size_t>(idx)];
            idx = (idx << 6) | (63 - std::countl_zero(word));
        }
        return idx;
    }
    // Smallest member above x, or -1.
    int64_t after(uint32_t x) const {
        int64_t pos = static_cast<int64_t>(x) + 1;
        size_t l = 0;
        int64_t idx;
        for (;;) {
            if (static_cast<size_t>(pos >> 6) >= levels_[l].size()) return -1;
            const uint64_t mask = ~uint64_t{0} << (static_cast<uint64_t>(pos) & 63);
            const uint64_t word = levels_[l][static_cast<size_t>(pos >> 6)] & mask;
            if (word != 0) {
                idx = (pos & ~int64_t{63}) | std::countr_zero(word);
                break;
            }
            if (l + 1 == levels_.size()) return -1;
            pos = (pos >> 6) + 1;
            ++l;
        }
        while (l > 0) {
            --l;
            const uint64_t word = levels_[l][static_cast<size_t>(idx)];
            idx = (idx << 6) | std::countr_zero(word);
        }
        return idx;
    }

  private:
    std::vector<std::vector<uint64_t>> levels_;
};

// The longest match at every position of the chunk [p, e) of the indexed span, among the
// chunk's reachable sources [p, min(i, p + 16384)), clamped to the chunk's end (lengths
// below kMinCopy are kept: the parse needs the true lengths). Offsets are relative to p.
void findMatches(const MatchIndex& index, RankSet& set, uint32_t p, uint32_t e,
                 std::vector<uint16_t>& length, std::vector<uint16_t>& offset) {
    const uint32_t n = e - p;
    length.assign(n, 0);
    offset.assign(n, 0);
    set.clear();
    const uint32_t reach = std::min(e, p + kReachableSources);
    for (uint32_t i = p; i < e; ++i) {
        if (i > p && i - 1 < reach) set.insert(static_cast<uint32_t>(index.rankOf(i - 1)));
        const int32_t r = index.rankOf(i);
        uint32_t best = 0;
        int32_t source = static_cast<int32_t>(p);
        const int64_t below = set.before(static_cast<uint32_t>(r));
        if (below >= 0) {
            best = index.lcpBetween(static_cast<int32_t>(below) + 1, r);
            source = index.suffixAt(static_cast<int32_t>(below));
        }
        const int64_t above = set.after(static_cast<uint32_t>(r));
        if (above >= 0) {
            const uint32_t l = index.lcpBetween(r + 1, static_cast<int32_t>(above));
            if (l > best) {
                best = l;
                source = index.suffixAt(static_cast<int32_t>(above));
            }
        }
        length[i - p] = static_cast<uint16_t>(std::min(best, e - i));
        offset[i - p] = static_cast<uint16_t>(static_cast<uint32_t>(source) - p);
    }
}

// ---------------------------------------------------------------- optimal parse
//
// cost[k] is the cheapest coding of the first k bytes. A literal run j..k costs
// (k - j) + 1 bytes for 1..63 bytes and (k - j) + 2 for 64..16383; a copy i..k costs 3 bytes
// for 3..255 bytes and 4 for 256..65535, whichever source it names, so what matters at each
// start i is only its longest match L(i), i.e. the reach end(i) = i + L(i).
//
// Copies: the starts i from which k can be reached are those with i + 3 <= k <= end(i).
// With the suffix minimum end'(i) = min(end(i), end(i + 1), ...), which is nondecreasing,
// the starts with end'(i) >= k form an interval [lo(k), k - 3], so the cheapest copy is a
// sliding-window minimum (one window for each cost class). end(i) is nondecreasing almost
// everywhere already (a match at i from s gives one at i + 1 from s + 1); it decreases only
// where that shifted source would be the unreachable position 16384. The part
// (end'(i), end(i)] that the windows miss there is handled exactly by a small heap.

struct Step {
    bool copy;      // the token ending here is a copy (else a literal run)
    uint32_t from;  // where that token starts
};

struct Extra {
    int64_t cost;
    uint32_t first, last;  // the copy can end at first..last
    uint32_t from;
};

struct ParseState {
    std::vector<int64_t> cost;
    std::vector<Step> step;
    std::vector<uint32_t> reachEnd;  // end'(i)
    std::vector<uint32_t> qShortLit, qLongLit, qShortCopy, qLongCopy;
    std::vector<Extra> pending, active;
};

// A monotonic queue of positions by ascending key, in caller-provided storage.
struct MinQueue {
    uint32_t* q;
    uint32_t head = 0, tail = 0;
    template <class Key>
    void push(uint32_t j, Key key) {
        const int64_t v = key(j);
        while (tail > head && key(q[tail - 1]) >= v) --tail;
        q[tail++] = j;
    }
    void dropBelow(uint32_t lowest) {
        while (tail > head && q[head] < lowest) ++head;
    }
    bool empty() const { return tail == head; }
    uint32_t front() const { return q[head]; }
};

void parse(const std::vector<uint16_t>& length, ParseState& st) {
    const uint32_t n = static_cast<uint32_t>(length.size());
    st.cost.assign(n + 1, kInfinite);
    st.step.assign(n + 1, Step{false, 0});
    st.reachEnd.resize(n + 1);
    for (auto* q : {&st.qShortLit, &st.qLongLit, &st.qShortCopy, &st.qLongCopy}) q->resize(n + 1);
    st.pending.clear();
    st.active.clear();
    auto& cost = st.cost;
    auto& reachEnd = st.reachEnd;
    {
        uint32_t m = n;
        for (uint32_t i = n; i-- > 0;) {
            m = std::min(m, i + length[i]);
            reachEnd[i] = m;
        }
    }
    cost[0] = 0;
    MinQueue shortLit{st.qShortLit.data()}, longLit{st.qLongLit.data()};
    MinQueue shortCopy{st.qShortCopy.data()}, longCopy{st.qLongCopy.data()};
    const auto litKey = [&](uint32_t j) { return cost[j] - static_cast<int64_t>(j) * kUnit; };
    const auto copyKey = [&](uint32_t i) { return cost[i]; };
    // pending: by first ascending; active: by cost ascending (both as binary heaps).
    const auto laterFirst = [](const Extra& a, const Extra& b) { return a.first > b.first; };
    const auto dearer = [](const Extra& a, const Extra& b) { return a.cost > b.cost; };
    auto& pending = st.pending;
    auto& active = st.active;
    uint32_t lo = 0;  // lo(k): the first start whose end' reaches k
    for (uint32_t k = 1; k <= n; ++k) {
        // The position that just got its cost opens ranges the windows miss.
        {
            const uint32_t i = k - 1;
            const uint32_t end = i + length[i];
            if (length[i] >= kMinCopy && end > reachEnd[i]) {
                const uint32_t first = std::max(reachEnd[i] + 1, i + kMinCopy);
                const uint32_t shortLast = std::min(end, i + kShortCopyMax);
                if (first <= shortLast) {
                    pending.push_back({cost[i] + 3 * kUnit + 1, first, shortLast, i});
                    std::push_heap(pending.begin(), pending.end(), laterFirst);
                }
                const uint32_t longFirst = std::max(first, i + kShortCopyMax + 1);
                if (longFirst <= end) {
                    pending.push_back({cost[i] + 4 * kUnit + 1, longFirst, end, i});
                    std::push_heap(pending.begin(), pending.end(), laterFirst);
                }
            }
        }
        while (lo < k && reachEnd[lo] < k) ++lo;

        shortLit.push(k - 1, litKey);
        if (k >= kShortLiteralMax + 1) longLit.push(k - (kShortLiteralMax + 1), litKey);
        shortLit.dropBelow(k > kShortLiteralMax ? k - kShortLiteralMax : 0);
        longLit.dropBelow(k > kLongLiteralMax ? k - kLongLiteralMax : 0);

        int64_t best = litKey(shortLit.front()) + static_cast<int64_t>(k + 1) * kUnit + 1;
        Step how{false, shortLit.front()};
        if (!longLit.empty()) {
            const int64_t c = litKey(longLit.front()) + static_cast<int64_t>(k + 2) * kUnit + 1;
            if (c < best) best = c, how = Step{false, longLit.front()};
        }

        if (k >= kMinCopy) shortCopy.push(k - kMinCopy, copyKey);
        if (k >= kShortCopyMax + 1) longCopy.push(k - kShortCopyMax - 1, copyKey);
        shortCopy.dropBelow(std::max(lo, k > kShortCopyMax ? k - kShortCopyMax : 0));
        longCopy.dropBelow(lo);
        if (!shortCopy.empty() && shortCopy.front() >= lo) {
            const int64_t c = cost[shortCopy.front()] + 3 * kUnit + 1;
            if (c <= best) best = c, how = Step{true, shortCopy.front()};
        }
        if (!longCopy.empty()) {
            const int64_t c = cost[longCopy.front()] + 4 * kUnit + 1;
            if (c <= best) best = c, how = Step{true, longCopy.front()};
        }

        while (!pending.empty() && pending.front().first <= k) {
            std::pop_heap(pending.begin(), pending.end(), laterFirst);
            active.push_back(pending.back());
            pending.pop_back();
            std::push_heap(active.begin(), active.end(), dearer);
        }
        while (!active.empty() && active.front().last < k) {
            std::pop_heap(active.begin(), active.end(), dearer);
            active.pop_back();
        }
        if (!active.empty() && active.front().cost <= best) {
            best = active.front().cost;
            how = Step{true, active.front().from};
        }
        cost[k] = best;
        st.step[k] = how;
    }
}

void putWord(std::vector<uint8_t>& out, uint32_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

void appendBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t n) {
    if (n == 0) return;
    const size_t old = out.size();
    out.resize(old + n);
    std::memcpy(out.data() + old, data, n);
}

void appendStored(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n) {
    putWord(out, 0x8000 | n);
    appendBytes(out, data, n);
}

// Emits the coded chunk of the parse in st (tokens recovered backwards from its end).
void appendCoded(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n,
                 const std::vector<uint16_t>& offset, const ParseState& st) {
    struct Token {
        bool copy;
        uint32_t start, length;
    };
    std::vector<Token> tokens;
    for (uint32_t k = n; k > 0;) {
        const Step s = st.step[k];
        tokens.push_back({s.copy, s.from, k - s.from});
        k = s.from;
    }
    putWord(out, n);
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->copy) {
            const uint32_t off = offset[it->start];
            if (it->length <= kShortCopyMax) {
                out.push_back(static_cast<uint8_t>(0x40 | (off >> 8)));
                out.push_back(static_cast<uint8_t>(off & 0xFF));
                out.push_back(static_cast<uint8_t>(it->length));
            } else {
                out.push_back(static_cast<uint8_t>(off >> 8));
                out.push_back(static_cast<uint8_t>(off & 0xFF));
                out.push_back(static_cast<uint8_t>(it->length & 0xFF));
                out.push_back(static_cast<uint8_t>(it->length >> 8));
            }
        } else {
            if (it->length <= kShortLiteralMax) {
                out.push_back(static_cast<uint8_t>(0xC0 | it->length));
            } else {
                out.push_back(static_cast<uint8_t>(0x80 | (it->length >> 8)));
                out.push_back(static_cast<uint8_t>(it->length & 0xFF));
            }
            appendBytes(out, data + it->start, it->length);
        }
    }
}

uint32_t chunkBytes(int64_t parseCost, uint32_t n) {
    return 2 + std::min(static_cast<uint32_t>(parseCost / kUnit), n);
}

// Encodes data[0..n) (n <= 32767) as one chunk, building its own index.
void appendChunk(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n) {
    if (n == 0) {
        appendStored(out, data, 0);
        return;
    }
    MatchIndex index;
    index.build(data, n);
    RankSet set;
    set.reset(n);
    std::vector<uint16_t> length, offset;
    findMatches(index, set, 0, n, length, offset);
    ParseState st;
    parse(length, st);
    // Stored when the coded chunk would not be smaller.
    if (st.cost[n] / kUnit >= n) {
        appendStored(out, data, n);
    } else {
        appendCoded(out, data, n, offset, st);
    }
}

void validate(const PackOptions& o) {
    if (o.maxChunkSize < 1 || o.maxChunkSize > kMaxChunkOutput)
        throw std::invalid_argument("PackOptions: maxChunkSize must be 1 to 32767, not " +
                                    std::to_string(o.maxChunkSize));
    if (o.minChunkSize > o.maxChunkSize)
        throw std::invalid_argument("PackOptions: minChunkSize above maxChunkSize");
    if (o.firstChunkMin > o.maxChunkSize)
        throw std::invalid_argument("PackOptions: firstChunkMin above maxChunkSize");
}

// Chunk lengths in order: the boundary search.
std::vector<uint32_t> chooseChunks(std::span<const uint8_t> data, const PackOptions& o) {
    const uint64_t n = data.size();
    const uint32_t maxC = o.maxChunkSize;
    std::vector<uint32_t> fixed;
    for (uint64_t p = 0; p < n; p += maxC)
        fixed.push_back(static_cast<uint32_t>(std::min<uint64_t>(maxC, n - p)));
    if (n == 0) return {};
    if (o.storedOnly || o.boundaryStep == 0) return fixed;
    if (n <= std::min(maxC, kReachableSources)) return {static_cast<uint32_t>(n)};
    if (n > std::numeric_limits<uint32_t>::max() / 2)
        throw std::invalid_argument("packStream: input too large");

    // Candidate boundaries: multiples of the step, multiples of maxChunkSize (so that fixed
    // chunks are always a feasible layout), and the end.
    const uint32_t step =
        std::min(o.boundaryStep == kAutoBoundaryStep ? std::max<uint32_t>(256, (maxC + 31) / 32)
                                                     : o.boundaryStep,
                 maxC);
    std::vector<uint32_t> cand;
    for (uint64_t p = 0; p < n; p += step) cand.push_back(static_cast<uint32_t>(p));
    for (uint64_t p = maxC; p < n; p += maxC) cand.push_back(static_cast<uint32_t>(p));
    cand.push_back(static_cast<uint32_t>(n));
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());

    const size_t count = cand.size();
    std::vector<uint64_t> best(count, std::numeric_limits<uint64_t>::max());
    std::vector<size_t> prev(count, 0);
    best[0] = 0;

    // The index covers a window of the input; starts are visited in order, so each window is
    // built once. A window holds all starts in [w0, w0 + kWindow) and their chunks.
    constexpr uint32_t kWindow = 1u << 17;
    MatchIndex index;
    RankSet set;
    uint32_t w0 = 0, w1 = 0;
    bool haveWindow = false;
    std::vector<uint16_t> length, offset;
    ParseState st;

    for (size_t c = 0; c + 1 < count; ++c) {
        if (best[c] == std::numeric_limits<uint64_t>::max()) continue;
        const uint32_t p = cand[c];
        const uint32_t e = static_cast<uint32_t>(std::min<uint64_t>(n, uint64_t{p} + maxC));
        if (!haveWindow || p >= w0 + kWindow || e > w1) {
            w0 = p;
            w1 = static_cast<uint32_t>(std::min<uint64_t>(n, uint64_t{p} + kWindow + maxC));
            index.build(data.data() + w0, w1 - w0);
            set.reset(w1 - w0);
            haveWindow = true;
        }
        findMatches(index, set, p - w0, e - w0, length, offset);
        parse(length, st);
        for (size_t d = c + 1; d < count && cand[d] <= e; ++d) {
            const uint32_t len = cand[d] - p;
            const bool last = cand[d] == n;
            if (!last && len < o.minChunkSize) continue;
            if (c == 0 && !last && len < o.firstChunkMin) continue;
            const uint64_t total = best[c] + chunkBytes(st.cost[len], len);
            if (total < best[d]) {
                best[d] = total;
                prev[d] = c;
            }
        }
    }
    if (best[count - 1] == std::numeric_limits<uint64_t>::max()) return fixed;
    std::vector<uint32_t> lengths;
    for (size_t d = count - 1; d > 0; d = prev[d]) lengths.push_back(cand[d] - cand[prev[d]]);
    std::reverse(lengths.begin(), lengths.end());
    return lengths;
}

}  // namespace

std::vector<uint8_t> storedChunk(std::span<const uint8_t> data) {
    if (data.size() > kMaxChunkOutput)
        throw std::invalid_argument("storedChunk: more than 32767 bytes");
    std::vector<uint8_t> out;
    out.reserve(data.size() + 2);
    appendStored(out, data.data(), static_cast<uint32_t>(data.size()));
    return out;
}

std::vector<uint8_t> encodeChunk(std::span<const uint8_t> data) {
    if (data.size() > kMaxChunkOutput)
        throw std::invalid_argument("encodeChunk: more than 32767 bytes");
    std::vector<uint8_t> out;
    appendChunk(out, data.data(), static_cast<uint32_t>(data.size()));
    return out;
}

std::vector<uint8_t> packStream(std::span<const uint8_t> data, const PackOptions& options) {
    validate(options);
    std::vector<uint8_t> out;
    size_t pos = 0;
    for (const uint32_t len : chooseChunks(data, options)) {
        if (options.storedOnly)
            appendStored(out, data.data() + pos, len);
        else
            appendChunk(out, data.data() + pos, len);
        pos += len;
    }
    if (options.endMarker) putWord(out, 0);
    return out;
}

uint32_t pictureChunkLimit(uint32_t rowBytes) {
    if (rowBytes == 0 || rowBytes > kPictureBufferSize) return 0;
    return std::min<uint32_t>(kPictureBufferSize - (rowBytes - 1), kMaxChunkOutput);
}

UnpackResult unpackStream(std::span<const uint8_t> stream, bool requireEndMarker) {
    UnpackResult r;
    std::vector<uint8_t> buffer(kMaxChunkOutput);
    while (true) {
        const size_t left = stream.size() - r.consumed;
        if (left == 0) {
            if (requireEndMarker) r.status = ChunkStatus::Truncated;
            return r;
        }
        const uint8_t* src = stream.data() + r.consumed;
        if (left >= 2 && src[0] == 0 && src[1] == 0) {
            r.consumed += 2;
            r.endMarkerSeen = true;
            return r;
        }
        const ChunkResult c = decodeChunk(src, left, buffer.data(), buffer.size());
        r.data.insert(r.data.end(), buffer.begin(), buffer.begin() + c.length);
        r.consumed += c.consumed;
        if (c.status != ChunkStatus::Ok) {
            r.status = c.status;
            return r;
        }
        ++r.chunks;
        r.chunkLengths.push_back(c.length);
    }
}

TokenStats analyzeStream(std::span<const uint8_t> stream) {
    TokenStats t;
    size_t in = 0;
    const size_t avail = stream.size();
    const uint8_t* s = stream.data();
    while (avail - in >= 2) {
        const uint32_t word = s[in] | (s[in + 1] << 8);
        in += 2;
        if (word == 0) break;
        if (word & 0x8000) {
            ++t.storedChunks;
            t.storedBytes += word & 0x7FFF;
            in += word & 0x7FFF;
            if (in > avail) break;
            continue;
        }
        ++t.codedChunks;
        uint32_t produced = 0;
        while (produced < word && in < avail) {
            const uint8_t b = s[in];
            uint32_t len;
            if (b & 0x80) {
                if (b & 0x40) {
                    len = b & 0x3F;
                    ++t.shortLiterals;
                    in += 1;
                } else {
                    if (avail - in < 2) return t;
                    len = ((b & 0x3F) << 8) | s[in + 1];
                    ++t.longLiterals;
                    in += 2;
                }
                in += len;
                t.literalBytes += len;
            } else {
                const size_t bytes = (b & 0x40) ? 3 : 4;
                if (avail - in < bytes) return t;
                len = (b & 0x40) ? s[in + 2] : (s[in + 2] | (s[in + 3] << 8));
                ((b & 0x40) ? t.shortCopies : t.longCopies) += 1;
                in += bytes;
                t.copiedBytes += len;
            }
            produced += len;
        }
        if (produced != word || in > avail) break;
    }
    return t;
}

}  // namespace zev::authoring
