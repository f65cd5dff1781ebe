// Building a packed layout and its per-transition tests and adds.
#include "analysis/CKMarkingLayout.h"

#include "model/CKConnector.h"

#include <algorithm>
#include <bit>
#include <map>

namespace {

// Bits needed to hold the value, never fewer than one: 0 takes 1 bit and 5 takes 3. A negative
// value counts as 0, so the cast to unsigned cannot turn it into a huge number.
int BitsOf(int64_t value)
{
    return std::max(1, int(std::bit_width(uint64_t(std::max<int64_t>(value, 0)))));
}

// The net token change of transition t at each place it changes.
std::map<int, int64_t> ChangeOf(const CKAnalysisNet& net, int t)
{
    // Several delta entries may name one place, so they are summed; the sum can be 0 and the place
    // still stays in the map, which the callers have to skip.
    std::map<int, int64_t> change;
    for (int i = net.m_deltaBegin[size_t(t)]; i < net.m_deltaBegin[size_t(t) + 1]; ++i)
        change[net.m_deltas[size_t(i)].place] += net.m_deltas[size_t(i)].weight;
    return change;
}

} // namespace

CKMarkingLayout::CKMarkingLayout(const CKAnalysisNet& net, int bits)
{
    const int places = net.PlaceCount();
    std::vector<bool> gains(size_t(places), false);
    // The common width must hold each single gain as well as the initial counts, so that a firing
    // into an empty field fits.
    int common = std::max(bits, 1);
    for (int t = 0; t < net.TransitionCount(); ++t) {
        for (const auto& [place, change] : ChangeOf(net, t)) {
            if (change <= 0)
                continue;
            gains[size_t(place)] = true;
            common = std::max(common, BitsOf(change));
        }
    }
    std::vector<int> width(static_cast<size_t>(places), 1);
    for (int p = 0; p < places; ++p) {
        // Widths are measured from the place's lowest count, as the fields are. If gaining places
        // start at 1 and 5 above it, both get 3 bits; a place that never gains and starts at 9
        // keeps its own 4 and does not widen the others.
        const int initial = BitsOf(net.m_initial[size_t(p)] - net.LowestTokens(p));
        width[size_t(p)] = initial;
        if (gains[size_t(p)])
            common = std::max(common, initial);
    }
    m_bits = std::min(common, kMaxBits);
    for (int p = 0; p < places; ++p)
        if (gains[size_t(p)])
            width[size_t(p)] = m_bits;
    // The tests and adds below read m_fields, so the fields must be placed first.
    Place(net, width);

    // Each begin list has one entry more than there are transitions, so reading [t + 1] is valid
    // for the last one too.
    m_testBegin.assign(1, 0);
    m_addBegin.assign(1, 0);
    m_roomBegin.assign(1, 0);
    for (int t = 0; t < net.TransitionCount(); ++t) {
        AddTests(net, t);
        AddDeltas(net, t);
        m_testBegin.push_back(uint32_t(m_tests.size()));
        m_addBegin.push_back(uint32_t(m_adds.size()));
        m_roomBegin.push_back(uint32_t(m_rooms.size()));
    }
}

// Fields in place order, each in the first word with room for it.
void CKMarkingLayout::Place(const CKAnalysisNet& net, const std::vector<int>& width)
{
    uint32_t word = 0;
    uint32_t shift = 0;
    m_fields.clear();
    for (int p = 0; p < net.PlaceCount(); ++p) {
        const int bits = width[size_t(p)];
        const uint32_t room = uint32_t(bits);
        // With 60 bits taken, a 5-bit field starts the next word and the top 4 bits stay unused.
        if (shift + room > 64) {
            ++word;
            shift = 0;
        }
        m_fields.push_back({word, shift, bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1, net.LowestTokens(p)});
        shift += room;
    }
    // Even a net without places takes one word.
    m_words = int(word) + 1;
}

// Each arc's rule for the place's count turned into a rule for its field. Rules that every
// field of this layout meets are left out (a capacity of 2147483647 against a narrow field).
void CKMarkingLayout::AddTests(const CKAnalysisNet& net, int t)
{
    // The threshold is already relative to the field. For a 3-bit field (mask 7), "below 8" always
    // passes and "below 0" never does; "at least 0" always passes and "at least 8" never does.
    // What remains lies in 1 to mask, so shifting it into place loses no bits.
    auto add = [this](const Field& field, int64_t threshold, bool below) {
        if (below ? threshold > int64_t(field.mask) : threshold <= 0)
            return; // every field passes
        if (below ? threshold <= 0 : threshold > int64_t(field.mask)) {
            m_tests.push_back({0, true, 0, 0}); // no field passes
            return;
        }
        m_tests.push_back({field.word, below, field.mask << field.shift, uint64_t(threshold) << field.shift});
    };
    for (int i = net.m_inputBegin[size_t(t)]; i < net.m_inputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = net.m_inputs[size_t(i)];
        const Field& field = m_fields[size_t(arc.place)];
        // At least the weight, or for an inhibitor arc fewer than the weight.
        add(field, arc.weight - field.lowest, arc.kind == CKConnector::Inhibitor);
    }
    for (int i = net.m_outputBegin[size_t(t)]; i < net.m_outputBegin[size_t(t) + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = net.m_outputs[size_t(i)];
        const Field& field = m_fields[size_t(arc.place)];
        const int64_t capacity = net.m_capacity[size_t(arc.place)];
        // Room for the weight below the capacity, or for an inhibitor arc less than the weight
        // over it.
        const int64_t limit = arc.kind == CKConnector::Inhibitor ? capacity + arc.weight : capacity - arc.weight + 1;
        // With capacity 5 and weight 2 the limit is 4: a count of 3 passes and fills the place
        // exactly. For an inhibitor arc the limit is 7.
        add(field, limit - field.lowest, true);
    }
}

void CKMarkingLayout::AddDeltas(const CKAnalysisNet& net, int t)
{
    // Changes to fields of one word merge into one addend, negative ones by unsigned wraparound.
    // With 4-bit fields at shifts 0 and 4, changes -1 and +1 give 15, and 0x03 + 15 = 0x12: the
    // first field drops from 3 to 2, the second rises to 1.
    std::map<uint32_t, Add> byWord;
    for (const auto& [place, change] : ChangeOf(net, t)) {
        if (change == 0)
            continue;
        const Field& field = m_fields[size_t(place)];
        Add& add = byWord.try_emplace(field.word, Add{field.word, 0}).first->second;
        add.addend += uint64_t(change) << field.shift;
        if (change > 0) {
            // With mask 7 and change 3 the field may hold at most 4 beforehand.
            const uint64_t limit = uint64_t(change) > field.mask ? 0 : field.mask - uint64_t(change);
            m_rooms.push_back({field.word, field.shift, field.mask << field.shift, limit << field.shift, change});
        }
    }
    for (const auto& [word, add] : byWord)
        m_adds.push_back(add);
}

void CKMarkingLayout::Pack(const int64_t* values, uint64_t* words) const
{
    // The fields are ORed in, so old bits must be cleared first. Values are not masked: one too
    // large would spill into its neighbour.
    std::fill(words, words + m_words, uint64_t(0));
    for (size_t p = 0; p < m_fields.size(); ++p) {
        const Field& field = m_fields[p];
        words[field.word] |= uint64_t(values[p] - field.lowest) << field.shift;
    }
}

void CKMarkingLayout::Repack(const CKMarkingLayout& from, const uint64_t* in, uint64_t* out) const
{
    std::fill(out, out + m_words, uint64_t(0));
    for (size_t p = 0; p < m_fields.size(); ++p) {
        const Field& field = m_fields[p];
        // Goes through the real token count, since word, shift and width may all differ between
        // the two layouts.
        out[field.word] |= uint64_t(from.Value(in, int(p)) - field.lowest) << field.shift;
    }
}

std::vector<int64_t> CKMarkingLayout::Unpack(const uint64_t* words) const
{
    std::vector<int64_t> values(m_fields.size());
    for (int p = 0; p < Places(); ++p)
        values[size_t(p)] = Value(words, p);
    return values;
}

int CKMarkingLayout::BitsAfter(int t, const uint64_t* words) const
{
    // Stays 0 for a transition that raises no place, so 0 means "too wide" only after Fits has
    // refused the firing.
    int bits = 0;
    for (uint32_t i = m_roomBegin[size_t(t)], end = m_roomBegin[size_t(t) + 1]; i < end; ++i) {
        const Room& room = m_rooms[i];
        const uint64_t held = (words[room.word] & room.mask) >> room.shift;
        const uint64_t after = held + uint64_t(room.change);
        if (after < held) // past 2^64
            return 0;
        // A field holding 6 that gains 3 reaches 9 and asks for 4 bits.
        bits = std::max(bits, int(std::bit_width(after)));
    }
    return bits > kMaxBits ? 0 : bits;
}
