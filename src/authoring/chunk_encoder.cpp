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

constexpr uint32_t kMinCopy = 3;  // a copy of 3 costs 3 bytes; shorter ones never pay
// A copy's source this far back does not overlap the two 16-byte moves of a short copy; a
// nearer one is replaced by one as long this far back when one of the kSourceSearch
// suffixes on either side of the copy's in suffix order is.
constexpr uint32_t kFarSource = 32;
constexpr int32_t kSourceSearch = 64;

// Costs are bytes * kUnit plus the tokens' prices, at least 1 each, so that among parses of
// equal size the one with fewer tokens wins (kUnit is above the token count of any input the
// parse is given).
constexpr int64_t kUnit = int64_t{1} << 24;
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
    // The common prefix of the suffixes ranked r - 1 and r, 1 <= r < n.
    uint32_t lcpAt(int32_t r) const { return table_[static_cast<size_t>(r)]; }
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
// chunk's reachable sources [p, min(i, p + reachable)), clamped to the chunk's end (lengths
// below kMinCopy are kept: the parse needs the true lengths). Offsets are relative to p.
void findMatches(const MatchIndex& index, RankSet& set, uint32_t p, uint32_t e, uint32_t reachable,
                 std::vector<uint16_t>& length, std::vector<uint32_t>& offset) {
    const uint32_t n = e - p;
    length.assign(n, 0);
    offset.assign(n, 0);
    set.clear();
    const uint32_t reach = std::min(e, p + reachable);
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
        offset[i - p] = static_cast<uint32_t>(source) - p;
    }
}

// ---------------------------------------------------------------- optimal parse
//
// cost[e][k] is the cheapest coding of the first k bytes whose last token is of kind e (a
// copy right behind a copy may cost more than one behind a literal run). A literal run j..k
// costs (k - j) + 1 bytes for 1..63 bytes and (k - j) + 2 for 64..16383; a copy i..k costs 3
// bytes for 3..255 bytes and 4 for 256..65535, whichever source it names, so what matters at
// each start i is only its longest match L(i), i.e. the reach end(i) = i + L(i).
//
// Copies: the starts i from which k can be reached are those with i + 3 <= k <= end(i).
// With the suffix minimum end'(i) = min(end(i), end(i + 1), ...), which is nondecreasing,
// the starts with end'(i) >= k form an interval [lo(k), k - 3], so the cheapest copy is a
// sliding-window minimum (one window for each cost class). end(i) is nondecreasing almost
// everywhere already (a match at i from s gives one at i + 1 from s + 1); it decreases only
// where that shifted source would be the unreachable position 16384. The part
// (end'(i), end(i)] that the windows miss there is handled exactly by a small heap.

// What a parse weighs beside its bytes, in 1 / kUnit bytes. Each token is a step of the
// decoder and a branch on its kind, which a copy right behind a copy mispredicts most (a
// literal run is mostly followed by a copy, a copy by a run).
struct Prices {
    int64_t token = 1;          // 1: among parses of one size, the fewest tokens
    int64_t copyAfterCopy = 0;  // on top of the token's price
};

// The ends of a prefix's parse by the kind of its last token.
enum Last : uint8_t { kRun = 0, kCopy = 1 };  // kRun also for the empty prefix

struct Extra {
    int64_t cost;
    uint32_t first, last;  // the copy can end at first..last
    uint32_t from;
    uint32_t bytes;  // the prefix's bytes and the copy's token
};

struct ParseState {
    // cost[e][k], bytes[e][k]: the cheapest parse of the first k bytes that ends in kind e;
    // from[e][k]: where its last token starts.
    std::vector<int64_t> cost[2];
    std::vector<uint32_t> bytes[2];
    std::vector<uint32_t> from[2];
    int64_t copyAfterCopy = 0;
    // The choice between the two kinds for the first k bytes, made once when both are known:
    // the parse windows compare these costs many times.
    struct Settled {
        int64_t best, beforeCopy;  // the cheapest cost; with a copy after it, its price too
        Last last, lastBeforeCopy;
    };
    std::vector<Settled> settled;
    std::vector<uint32_t> reachEnd;  // end'(i)
    std::vector<uint32_t> qShortLit, qLongLit, qShortCopy, qLongCopy;
    std::vector<Extra> pending, active;

    // The cheapest parse of the first k bytes ends in a copy on ties; the one a copy follows
    // too, when the copy's price behind a copy does not outweigh it.
    void settle(uint32_t k) {
        const int64_t run = cost[kRun][k], copy = cost[kCopy][k];
        const int64_t copyThenCopy = copy + copyAfterCopy;
        settled[k] = {std::min(copy, run), std::min(copyThenCopy, run), copy <= run ? kCopy : kRun,
                      copyThenCopy <= run ? kCopy : kRun};
    }
    Last last(uint32_t k) const { return settled[k].last; }
    int64_t best(uint32_t k) const { return settled[k].best; }
    Last lastBeforeCopy(uint32_t k) const { return settled[k].lastBeforeCopy; }
    int64_t bestBeforeCopy(uint32_t k) const { return settled[k].beforeCopy; }
    // The packed bytes of the cheapest parse of the first k bytes.
    uint32_t packed(uint32_t k) const { return bytes[last(k)][k]; }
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

// literalMax: the longest literal run (the format's 16383; the lower bound allows more).
void parse(const std::vector<uint16_t>& length, ParseState& st, const Prices& prices,
           uint32_t literalMax = kLongLiteralMax) {
    const uint32_t n = static_cast<uint32_t>(length.size());
    const int64_t w = prices.token;
    st.copyAfterCopy = prices.copyAfterCopy;
    for (int e : {kRun, kCopy}) {
        st.cost[e].assign(n + 1, kInfinite);
        st.bytes[e].assign(n + 1, 0);
        st.from[e].assign(n + 1, 0);
    }
    st.settled.resize(n + 1);
    st.reachEnd.resize(n + 1);
    for (auto* q : {&st.qShortLit, &st.qLongLit, &st.qShortCopy, &st.qLongCopy}) q->resize(n + 1);
    st.pending.clear();
    st.active.clear();
    auto& reachEnd = st.reachEnd;
    {
        uint32_t m = n;
        for (uint32_t i = n; i-- > 0;) {
            m = std::min(m, i + length[i]);
            reachEnd[i] = m;
        }
    }
    st.cost[kRun][0] = 0;
    st.settle(0);
    MinQueue shortLit{st.qShortLit.data()}, longLit{st.qLongLit.data()};
    MinQueue shortCopy{st.qShortCopy.data()}, longCopy{st.qLongCopy.data()};
    const auto litKey = [&](uint32_t j) { return st.best(j) - static_cast<int64_t>(j) * kUnit; };
    const auto copyKey = [&](uint32_t i) { return st.bestBeforeCopy(i); };
    const auto copyBytes = [&](uint32_t i, uint32_t token) {
        return st.bytes[st.lastBeforeCopy(i)][i] + token;
    };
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
                    pending.push_back(
                        {copyKey(i) + 3 * kUnit + w, first, shortLast, i, copyBytes(i, 3)});
                    std::push_heap(pending.begin(), pending.end(), laterFirst);
                }
                const uint32_t longFirst = std::max(first, i + kShortCopyMax + 1);
                if (longFirst <= end) {
                    pending.push_back(
                        {copyKey(i) + 4 * kUnit + w, longFirst, end, i, copyBytes(i, 4)});
                    std::push_heap(pending.begin(), pending.end(), laterFirst);
                }
            }
        }
        while (lo < k && reachEnd[lo] < k) ++lo;

        shortLit.push(k - 1, litKey);
        if (k >= kShortLiteralMax + 1) longLit.push(k - (kShortLiteralMax + 1), litKey);
        shortLit.dropBelow(k > kShortLiteralMax ? k - kShortLiteralMax : 0);
        longLit.dropBelow(k > literalMax ? k - literalMax : 0);

        // The cheapest parse ending in a literal run j..k.
        uint32_t run = shortLit.front(), runHeader = 1;
        int64_t runCost = litKey(run) + static_cast<int64_t>(k + 1) * kUnit + w;
        if (!longLit.empty()) {
            const int64_t c = litKey(longLit.front()) + static_cast<int64_t>(k + 2) * kUnit + w;
            if (c < runCost) runCost = c, run = longLit.front(), runHeader = 2;
        }
        st.cost[kRun][k] = runCost;
        st.from[kRun][k] = run;
        st.bytes[kRun][k] = st.packed(run) + (k - run) + runHeader;

        // The cheapest parse ending in a copy.
        if (k >= kMinCopy) shortCopy.push(k - kMinCopy, copyKey);
        if (k >= kShortCopyMax + 1) longCopy.push(k - kShortCopyMax - 1, copyKey);
        shortCopy.dropBelow(std::max(lo, k > kShortCopyMax ? k - kShortCopyMax : 0));
        longCopy.dropBelow(lo);
        int64_t copyCost = kInfinite;
        uint32_t copyFrom = 0, copyPacked = 0;
        if (!shortCopy.empty() && shortCopy.front() >= lo) {
            const uint32_t i = shortCopy.front();
            copyCost = copyKey(i) + 3 * kUnit + w, copyFrom = i, copyPacked = copyBytes(i, 3);
        }
        if (!longCopy.empty()) {
            const uint32_t i = longCopy.front();
            const int64_t c = copyKey(i) + 4 * kUnit + w;
            if (c <= copyCost) copyCost = c, copyFrom = i, copyPacked = copyBytes(i, 4);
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
        if (!active.empty() && active.front().cost <= copyCost) {
            const Extra& x = active.front();
            copyCost = x.cost, copyFrom = x.from, copyPacked = x.bytes;
        }
        st.cost[kCopy][k] = copyCost;
        st.from[kCopy][k] = copyFrom;
        st.bytes[kCopy][k] = copyPacked;
        st.settle(k);
    }
}

// Parses chunks of the input; the match index covers a span of it and is rebuilt only when
// a chunk lies outside that span.
class ChunkParser {
  public:
    ChunkParser(std::span<const uint8_t> data, const Prices& prices)
        : data_(data), prices_(prices) {}

    bool covers(uint32_t p, uint32_t e) const { return built_ && p >= w0_ && e <= w1_; }
    void cover(uint32_t from, uint32_t to) {
        if (covers(from, to)) return;
        w0_ = from;
        w1_ = to;
        index_.build(data_.data() + w0_, w1_ - w0_);
        set_.reset(w1_ - w0_);
        built_ = true;
    }
    // The cheapest parse of every prefix of the chunk [p, e), which must be covered; the
    // limits are the format's unless the lower bound lifts them.
    const ParseState& parseChunk(uint32_t p, uint32_t e, uint32_t reachable = kReachableSources,
                                 uint32_t literalMax = kLongLiteralMax) {
        chunkStart_ = p - w0_;
        reachable_ = reachable;
        findMatches(index_, set_, p - w0_, e - w0_, reachable, length_, offset_);
        parse(length_, st_, prices_, literalMax);
        return st_;
    }
    // The source, relative to the chunk, that a copy of `length` bytes at position i of the
    // last chunk parsed names: its longest match's, unless that lies fewer than kFarSource
    // bytes back and another as long lies farther (one near i in suffix order), which a
    // decoder moves in whole words without reading bytes it has only just written.
    uint32_t sourceOf(uint32_t i, uint32_t length) const {
        const uint32_t nearest = offset_[i];
        if (i - nearest >= kFarSource || i < kFarSource) return nearest;
        const uint32_t latest = std::min(i - kFarSource, reachable_ - 1);
        const auto farEnough = [&](int32_t rank) {
            const int64_t c = int64_t{index_.suffixAt(rank)} - chunkStart_;
            return c >= 0 && c <= latest;
        };
        const auto size = static_cast<int32_t>(index_.size());
        const int32_t r = index_.rankOf(chunkStart_ + i);
        uint32_t common = length;  // of i's suffix and the one ranked t, while t is near
        for (int32_t t = r - 1; t >= 0 && t >= r - kSourceSearch; --t) {
            common = std::min(common, index_.lcpAt(t + 1));
            if (common < length) break;
            if (farEnough(t)) return static_cast<uint32_t>(index_.suffixAt(t)) - chunkStart_;
        }
        common = length;
        for (int32_t t = r + 1; t < size && t <= r + kSourceSearch; ++t) {
            common = std::min(common, index_.lcpAt(t));
            if (common < length) break;
            if (farEnough(t)) return static_cast<uint32_t>(index_.suffixAt(t)) - chunkStart_;
        }
        return nearest;
    }

  private:
    std::span<const uint8_t> data_;
    Prices prices_;
    MatchIndex index_;
    RankSet set_;
    uint32_t w0_ = 0, w1_ = 0;
    bool built_ = false;
    uint32_t chunkStart_ = 0, reachable_ = kReachableSources;  // of the last chunk parsed
    std::vector<uint16_t> length_;
    std::vector<uint32_t> offset_;
    ParseState st_;
};

void putWord(std::vector<uint8_t>& out, uint32_t length, bool stored) {
    uint8_t word[kChunkWordBytes];
    putChunkWord(word, length, stored);
    out.insert(out.end(), word, word + kChunkWordBytes);
}

void appendBytes(std::vector<uint8_t>& out, const uint8_t* data, size_t n) {
    if (n == 0) return;
    const size_t old = out.size();
    out.resize(old + n);
    std::memcpy(out.data() + old, data, n);
}

void appendStored(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n) {
    putWord(out, n, true);
    appendBytes(out, data, n);
}

// Emits the coded chunk of the parse in st (tokens recovered backwards from its end).
void appendCoded(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n,
                 const ChunkParser& parser, const ParseState& st) {
    struct Token {
        bool copy;
        uint32_t start, length;
    };
    std::vector<Token> tokens;
    for (uint32_t k = n, e = st.last(n); k > 0;) {
        const uint32_t from = st.from[e][k];
        tokens.push_back({e == kCopy, from, k - from});
        e = e == kCopy ? st.lastBeforeCopy(from) : st.last(from);
        k = from;
    }
    putWord(out, n, false);
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        uint8_t token[kMaxTokenBytes];
        if (it->copy) {
            const uint32_t bytes = putToken(token, copyForm(it->length), it->length,
                                            parser.sourceOf(it->start, it->length));
            out.insert(out.end(), token, token + bytes);
        } else {
            const uint32_t bytes = putToken(token, literalForm(it->length), it->length);
            out.insert(out.end(), token, token + bytes);
            appendBytes(out, data + it->start, it->length);
        }
    }
}

// A chunk of the first n bytes of a parse: its word and its tokens, or its stored bytes.
uint32_t chunkBytes(const ParseState& st, uint32_t n) {
    return 2 + std::min(st.packed(n), n);
}

// The chunk of data[0..n) from a parse of at least its n bytes: coded, or stored when the
// coded chunk would not be smaller.
void appendParsed(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n,
                  const ChunkParser& parser, const ParseState& st) {
    if (st.packed(n) >= n) {
        appendStored(out, data, n);
    } else {
        appendCoded(out, data, n, parser, st);
    }
}

// Encodes data[0..n) (n <= 32767) as one chunk, building its own index.
void appendChunk(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n, const Prices& prices) {
    if (n == 0) {
        appendStored(out, data, 0);
        return;
    }
    ChunkParser parser({data, n}, prices);
    parser.cover(0, n);
    appendParsed(out, data, n, parser, parser.parseChunk(0, n));
}

Prices pricesOf(const PackOptions& o) {
    constexpr int64_t perStep = kUnit / kPriceScale;
    return {1 + o.tokenPrice * perStep, o.copyAfterCopyPrice * perStep};
}

void validatePrices(const PackOptions& o) {
    if (o.tokenPrice > kMaxPrice || o.copyAfterCopyPrice > kMaxPrice)
        throw std::invalid_argument("PackOptions: a token price above " +
                                    std::to_string(kMaxPrice) + " (" +
                                    std::to_string(kMaxPrice / kPriceScale) + " bytes)");
}

void validate(const PackOptions& o) {
    validatePrices(o);
    if (o.maxChunkSize < 1 || o.maxChunkSize > kMaxChunkOutput)
        throw std::invalid_argument("PackOptions: maxChunkSize must be 1 to 32767, not " +
                                    std::to_string(o.maxChunkSize));
    if (o.minChunkSize > o.maxChunkSize)
        throw std::invalid_argument("PackOptions: minChunkSize above maxChunkSize");
    if (o.firstChunkMin > o.maxChunkSize)
        throw std::invalid_argument("PackOptions: firstChunkMin above maxChunkSize");
    const RowBuffer& b = o.rowBuffer;
    if (b.bytes != 0 && (b.rowBytes == 0 || b.rowBytes > b.bytes || o.firstChunkMin > b.bytes))
        throw std::invalid_argument(
            "PackOptions: a row buffer needs rows of 1 to its size, and room for the first chunk");
}

// Where chunks may start and end under the options.
struct ChunkRules {
    const PackOptions& o;
    uint64_t n;

    // The bytes of a partial row that the reader's buffer still holds when a chunk starts at p.
    uint32_t leftover(uint64_t p) const {
        const RowBuffer& b = o.rowBuffer;
        if (b.bytes == 0 || p <= b.rowStart) return 0;
        return static_cast<uint32_t>((p - b.rowStart) % b.rowBytes);
    }
    uint32_t longest(uint64_t p) const {
        if (o.rowBuffer.bytes == 0) return o.maxChunkSize;
        return std::min(o.maxChunkSize, o.rowBuffer.bytes - leftover(p));
    }
    bool allows(uint64_t p, uint64_t e) const {
        const uint64_t len = e - p;
        if (e <= p || len > longest(p)) return false;
        if (e == n) return true;
        if (len < o.minChunkSize || (p == 0 && len < o.firstChunkMin)) return false;
        return p == 0 || o.rowBuffer.bytes == 0 || leftover(p) + len >= o.rowBuffer.rowBytes;
    }
    // Every chunk as long as it may be: the layout the search falls back on.
    std::vector<uint64_t> greedy() const {
        std::vector<uint64_t> bounds{0};
        for (uint64_t p = 0; p < n;) bounds.push_back(p = std::min(n, p + longest(p)));
        return bounds;
    }
};

// The candidate chunk boundaries: the grid (with a row buffer, row starts `step` apart), the
// greedy layout's boundaries (so that it is always feasible) and the end.
std::vector<uint64_t> candidateBounds(const ChunkRules& rules, uint32_t step) {
    std::vector<uint64_t> cand = rules.greedy();
    const RowBuffer& b = rules.o.rowBuffer;
    for (uint64_t p = b.bytes != 0 ? b.rowStart : 0; p < rules.n; p += step) cand.push_back(p);
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    return cand;
}

// The grid's spacing: the step asked for (auto: max(256, longest first chunk / 32)), with a
// row buffer rounded down to whole rows (at least one).
uint32_t gridStep(const ChunkRules& rules) {
    const PackOptions& o = rules.o;
    const uint32_t longest = rules.longest(0);
    const uint32_t step =
        std::min(o.boundaryStep == kAutoBoundaryStep ? std::max<uint32_t>(256, (longest + 31) / 32)
                                                     : o.boundaryStep,
                 longest);
    const uint32_t row = o.rowBuffer.bytes != 0 ? o.rowBuffer.rowBytes : 1;
    return std::max<uint32_t>(1, step / row) * row;
}

// The cheapest layout over the candidate boundaries (a shortest path: each candidate start
// costs one parse of its longest chunk, which prices every end at once). Empty when no
// layout meets the rules.
std::vector<uint64_t> searchBounds(ChunkParser& parser, const ChunkRules& rules,
                                   const std::vector<uint64_t>& cand) {
    constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
    // Starts are visited in order, so the chunks of a window of starts are indexed at once
    // (small enough for the index to stay in cache).
    const uint32_t longest = rules.longest(0);
    const uint64_t window = std::max<uint32_t>(16384, 2 * longest) + longest;
    const size_t count = cand.size();
    std::vector<uint64_t> best(count, kNone);
    std::vector<size_t> prev(count, 0);
    best[0] = 0;
    for (size_t c = 0; c + 1 < count; ++c) {
        if (best[c] == kNone) continue;
        const auto p = static_cast<uint32_t>(cand[c]);
        const auto e = static_cast<uint32_t>(std::min<uint64_t>(rules.n, p + rules.longest(p)));
        if (!parser.covers(p, e))
            parser.cover(p, static_cast<uint32_t>(std::min<uint64_t>(rules.n, p + window)));
        const ParseState& st = parser.parseChunk(p, e);
        for (size_t d = c + 1; d < count && cand[d] <= e; ++d) {
            if (!rules.allows(p, cand[d])) continue;
            const uint32_t len = static_cast<uint32_t>(cand[d] - p);
            const uint64_t total = best[c] + chunkBytes(st, len);
            if (total < best[d]) {
                best[d] = total;
                prev[d] = c;
            }
        }
    }
    if (best[count - 1] == kNone) return {};
    std::vector<uint64_t> bounds;
    for (size_t d = count - 1; d > 0; d = prev[d]) bounds.push_back(cand[d]);
    bounds.push_back(0);
    std::reverse(bounds.begin(), bounds.end());
    return bounds;
}

// Moves each inner boundary to the cheapest place within `step` of it, the two chunks beside
// it re-parsed, at spacings of step / 8, step / 64, ... down to single bytes: the grid
// search finds the right neighbourhood, this the byte.
void refineBounds(ChunkParser& parser, const ChunkRules& rules, uint32_t step,
                  std::vector<uint64_t>& bounds) {
    for (size_t i = 1; i + 1 < bounds.size(); ++i) {
        const auto a = static_cast<uint32_t>(bounds[i - 1]);
        const auto z = static_cast<uint32_t>(bounds[i + 1]);
        parser.cover(a, z);
        std::vector<uint64_t> left(z - a + 1);
        {
            const ParseState& st = parser.parseChunk(a, std::min(z, a + rules.longest(a)));
            for (uint32_t len = 1; len < st.cost[kRun].size(); ++len)
                left[len] = chunkBytes(st, len);
        }
        const auto costAt = [&](uint32_t b) {
            return left[b - a] + chunkBytes(parser.parseChunk(b, z), z - b);
        };
        auto at = static_cast<uint32_t>(bounds[i]);
        uint64_t best = costAt(at);
        for (uint32_t radius = step, spacing = std::max<uint32_t>(1, step / 8);;
             radius = spacing, spacing = std::max<uint32_t>(1, spacing / 8)) {
            const uint32_t centre = at;
            for (uint32_t d = spacing; d <= radius; d += spacing)
                for (const int64_t b : {int64_t{centre} - d, int64_t{centre} + d}) {
                    if (b <= a || b >= z) continue;
                    const auto u = static_cast<uint32_t>(b);
                    if (!rules.allows(a, u) || !rules.allows(u, z)) continue;
                    const uint64_t c = costAt(u);
                    if (c < best) best = c, at = u;
                }
            if (spacing == 1) break;
        }
        bounds[i] = at;
    }
}

// Chunk lengths in order: the boundary search.
std::vector<uint32_t> chooseChunks(std::span<const uint8_t> data, const PackOptions& o) {
    const ChunkRules rules{o, data.size()};
    std::vector<uint64_t> bounds = rules.greedy();
    // Input that one chunk can hold with every byte reachable is best as one chunk.
    const bool oneChunk = rules.n <= std::min(rules.longest(0), kReachableSources);
    if (!o.storedOnly && o.boundaryStep != 0 && !oneChunk) {
        const uint32_t step = gridStep(rules);
        ChunkParser parser(data, pricesOf(o));
        std::vector<uint64_t> found = searchBounds(parser, rules, candidateBounds(rules, step));
        // With a row buffer the grid has every row start already; refining there would
        // double the time for a few hundredths of a percent.
        if (!found.empty()) {
            if (o.rowBuffer.bytes == 0) refineBounds(parser, rules, step, found);
            bounds = std::move(found);
        }
    }
    std::vector<uint32_t> lengths;
    for (size_t i = 1; i < bounds.size(); ++i)
        lengths.push_back(static_cast<uint32_t>(bounds[i] - bounds[i - 1]));
    return lengths;
}

// Whether the bytes of a parse beyond `head` cost more per byte than those before it, i.e.
// whether the whole costs more per byte than its head. Priced parses can pack a longer
// prefix in fewer bytes (fewer tokens), so the tail's bytes are never formed by subtraction.
bool tailIsDearer(const ParseState& st, uint32_t head, uint32_t n) {
    return uint64_t{st.packed(n)} * head > uint64_t{st.packed(head)} * n;
}

// Where the quick layout ends a chunk of which a parse of its longest form, n bytes from p,
// is in `cost`. Past the 16384 bytes that copies can name: there, when the bytes beyond cost
// more per byte than those before (they repeat recent bytes the chunk cannot name, which a
// chunk starting there can). Else at the fewest packed bytes per byte among the last
// sixteenth of the lengths allowed: a little before the end when that ends the chunk in front
// of bytes that are new to it, so that the next chunk starts with them.
uint32_t quickEnd(const ParseState& st, const ChunkRules& rules, uint64_t p, uint32_t n) {
    if (n > kReachableSources)
        return rules.allows(p, p + kReachableSources) && tailIsDearer(st, kReachableSources, n)
                   ? kReachableSources
                   : n;
    uint32_t end = n;
    uint64_t bytes = chunkBytes(st, n);
    for (uint32_t len = n - n / 16; len < n; ++len) {
        const uint64_t b = chunkBytes(st, len);
        if (b * end < bytes * len && rules.allows(p, p + len)) end = len, bytes = b;
    }
    return end;
}

// The default layout, one parse per chunk: every chunk about as long as the rules allow
// (quickEnd); the last one whole when it fits.
void packQuick(std::vector<uint8_t>& out, std::span<const uint8_t> data, const ChunkRules& rules) {
    for (uint64_t p = 0; p < rules.n;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(rules.n - p, rules.longest(p)));
        const uint8_t* chunk = data.data() + p;
        if (p + n == rules.n && n <= kReachableSources) {
            appendChunk(out, chunk, n, pricesOf(rules.o));
            return;
        }
        ChunkParser parser({chunk, n}, pricesOf(rules.o));
        parser.cover(0, n);
        const ParseState& st = parser.parseChunk(0, n);
        const uint32_t take = quickEnd(st, rules, p, n);
        appendParsed(out, chunk, take, parser, st);
        p += take;
    }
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

std::vector<uint8_t> encodeChunk(std::span<const uint8_t> data, const PackOptions& prices) {
    if (data.size() > kMaxChunkOutput)
        throw std::invalid_argument("encodeChunk: more than 32767 bytes");
    validatePrices(prices);
    std::vector<uint8_t> out;
    appendChunk(out, data.data(), static_cast<uint32_t>(data.size()), pricesOf(prices));
    return out;
}

std::vector<uint8_t> packStream(std::span<const uint8_t> data, const PackOptions& options) {
    validate(options);
    if (data.size() > std::numeric_limits<uint32_t>::max() / 2)
        throw std::invalid_argument("packStream: input too large");
    std::vector<uint8_t> out;
    if (options.boundaryStep == 0 && !options.storedOnly) {
        packQuick(out, data, ChunkRules{options, data.size()});
        if (options.endMarker) putWord(out, kEndMarkerWord, false);
        return out;
    }
    size_t pos = 0;
    for (const uint32_t len : chooseChunks(data, options)) {
        if (options.storedOnly)
            appendStored(out, data.data() + pos, len);
        else
            appendChunk(out, data.data() + pos, len, pricesOf(options));
        pos += len;
    }
    if (options.endMarker) putWord(out, kEndMarkerWord, false);
    return out;
}

uint32_t boundaryStepFor(PackEffort effort) {
    return effort == PackEffort::Smallest ? kAutoBoundaryStep : 0;
}

PackOptions packingFor(PackEffort effort) {
    PackOptions o;
    o.boundaryStep = boundaryStepFor(effort);
    if (effort == PackEffort::Quick) {
        o.tokenPrice = kQuickTokenPrice;
        o.copyAfterCopyPrice = kQuickCopyAfterCopyPrice;
    }
    return o;
}

uint64_t packedSizeLowerBound(std::span<const uint8_t> data) {
    const uint64_t n = data.size();
    if (n == 0) return 2;
    // Fewer tokens than kUnit, so that no tie-break outweighs a byte.
    if (n >= kUnit) throw std::invalid_argument("packedSizeLowerBound: input too large");
    const auto size = static_cast<uint32_t>(n);
    ChunkParser parser(data, Prices{});
    parser.cover(0, size);
    const ParseState& st = parser.parseChunk(0, size, size, kMaxChunkOutput);
    // A coded chunk's word comes on top of its tokens; a stored chunk's word is no less than
    // the header of a literal run of its bytes. The end marker follows.
    return uint64_t{st.packed(size)} + 2;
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
    while (avail - in >= kChunkWordBytes) {
        const uint32_t word = readChunkWord(s + in);
        in += kChunkWordBytes;
        if (word == kEndMarkerWord) break;
        const uint32_t n = chunkLength(word);
        if (isStoredChunk(word)) {
            ++t.storedChunks;
            t.storedBytes += n;
            in += n;
            if (in > avail) break;
            continue;
        }
        ++t.codedChunks;
        uint32_t produced = 0;
        while (produced < n && in < avail) {
            const uint8_t* token = s + in;
            const TokenForm form = tokenForm(token[0]);
            if (avail - in < tokenBytes(token[0])) return t;
            const uint32_t len = tokenLength(token);
            in += tokenBytes(token[0]);
            size_t* const formCount[] = {&t.longCopies, &t.shortCopies, &t.longLiterals,
                                         &t.shortLiterals};
            ++*formCount[static_cast<int>(form)];
            if (isLiteralToken(token[0])) {
                in += len;
                t.literalBytes += len;
            } else {
                t.copiedBytes += len;
            }
            produced += len;
        }
        if (produced != n || in > avail) break;
    }
    return t;
}

}  // namespace zev::authoring
