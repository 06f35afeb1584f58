#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Small numbers for texts, given in the order the texts are first seen: a million rows
// naming a few hundred thousand plates and suites are counted in arrays by number, each
// row's text looked up once, in one flat table, with its hash worked out once.
namespace sk::db {

// Short texts read eight bytes at a time; the length goes in too, so that texts ending in
// zero bytes differ from the shorter ones.
struct SpellingHash {
    std::uint64_t operator()(std::string_view text) const noexcept
    {
        constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h = kMix ^ text.size();
        const char* p = text.data();
        std::size_t n = text.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
        std::uint64_t tail = 0;
        if (n > 0)
            std::memcpy(&tail, p, n);
        h = (h ^ tail) * 0x94D049BB133111EBULL;
        h ^= h >> 29;
        h *= kMix;
        return h ^ (h >> 32);
    }
};

template <typename Hash = SpellingHash> class SpellingIds {
public:
    explicit SpellingIds(std::size_t expected = 0) { grow(expected); }

    // The text's number: the one it was given when first seen, else the next one (size()).
    int idOf(std::string_view text) { return idOf(text, hashOf(text)); }
    // The same with its hash worked out before, and the table's memory fetched meanwhile:
    // for many texts, all hashed and fetched first, then all looked up.
    std::uint64_t hashOf(std::string_view text) const { return m_hash(text); }
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask]); }
    int idOf(std::string_view text, std::uint64_t hash)
    {
        // A plate or a suite fits in the slot: telling it from another takes no other memory.
        std::uint64_t head[2] = {0, 0};
        if (!text.empty())
            std::memcpy(head, text.data(), std::min(text.size(), sizeof head));
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.id < 0)
                return add(slot, text, hash, head);
            if (slot.hash == hash && slot.length == storedLength(text) && slot.head[0] == head[0] &&
                slot.head[1] == head[1] &&
                (text.size() <= sizeof head || this->text(slot.id) == text))
                return slot.id;
        }
    }

    int size() const { return int(m_spans.size()); }
    // Valid until the next new text is given a number.
    std::string_view text(int id) const
    {
        const Span& span = m_spans[std::size_t(id)];
        return std::string_view(m_chars).substr(span.offset, span.length);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint64_t head[2] = {0, 0}; // the text's first 16 bytes, zeros after its end
        std::uint32_t length = 0;       // texts longer than `head` are compared whole
        std::int32_t id = -1;           // -1: empty
    };
    struct Span {
        std::size_t offset;
        std::size_t length;
    };

    static std::uint32_t storedLength(std::string_view text)
    {
        return std::uint32_t(std::min<std::size_t>(text.size(), UINT32_MAX));
    }

    int add(Slot& slot, std::string_view text, std::uint64_t hash, const std::uint64_t* head)
    {
        const int id = size();
        slot.hash = hash;
        slot.head[0] = head[0];
        slot.head[1] = head[1];
        slot.length = storedLength(text);
        slot.id = id;
        m_spans.push_back({m_chars.size(), text.size()});
        m_chars.append(text);
        // At most two thirds full, for short runs of probes.
        if (m_spans.size() * 3 > m_slots.size() * 2)
            grow(m_spans.size());
        return id;
    }

    // Room for `count` texts at most half full, the numbers given kept.
    void grow(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        std::vector<Slot> table(capacity);
        m_mask = capacity - 1;
        for (const Slot& slot : m_slots) {
            if (slot.id < 0)
                continue;
            std::size_t i = slot.hash & m_mask;
            while (table[i].id >= 0)
                i = (i + 1) & m_mask;
            table[i] = slot;
        }
        m_slots = std::move(table);
    }

    Hash m_hash;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<Span> m_spans; // by number
    std::string m_chars;       // every text, one after the other
};

} // namespace sk::db
