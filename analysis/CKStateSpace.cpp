// Chooses the width of the stored markings and hands the search over to a wider one when a count
// outgrows it.
#include "analysis/CKStateSpace.h"

#include "analysis/CKStateSearch.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// Byte markings up to this many 8-byte words get a search of their own with the word count
// fixed, so that hashing, comparing and copying a marking unroll to a few register moves.
constexpr int kFixedWords = 8;

template <class Cell>
using WiderCell =
    std::conditional_t<sizeof(Cell) == 1, uint16_t, std::conditional_t<sizeof(Cell) == 2, uint32_t, int64_t>>;

// Runs the search, and when a count outgrows the cells hands it over to a search of the next
// width, freeing the narrower one's store before going on.
template <class Cell, int kWords>
CKStateSpace::Result Finish(std::unique_ptr<CKStateSearch<Cell, kWords>> explorer)
{
    CKStateSpace::Result result = explorer->Run();
    if constexpr (!std::is_same_v<Cell, int64_t>) {
        if (explorer->NeedsWider()) {
            std::unique_ptr<CKStateSearch<WiderCell<Cell>, 0>> wider;
            try {
                wider =
                    std::make_unique<CKStateSearch<WiderCell<Cell>, 0>>(explorer->Net(), explorer->Options());
                wider->Adopt(*explorer);
            } catch (const std::bad_alloc&) {
                // No room for the wider store: the narrower one's findings are the answer.
                wider.reset();
                result = explorer->Started();
                result.stop = CKStateSpace::Stop::MemoryLimit;
                return explorer->Conclude(result);
            }
            explorer.reset();
            return Finish(std::move(wider));
        }
    }
    return result;
}

template <class Cell>
CKStateSpace::Result Start(const CKAnalysisNet& net, const CKStateSpace::Options& options)
{
    return Finish(std::make_unique<CKStateSearch<Cell, 0>>(net, options));
}

// Byte markings of up to kFixedWords words take the search with their word count fixed.
template <int kWords>
CKStateSpace::Result StartBytes(const CKAnalysisNet& net, const CKStateSpace::Options& options, int words)
{
    if constexpr (kWords > kFixedWords) {
        return Start<uint8_t>(net, options);
    } else {
        if (words == kWords)
            return Finish(std::make_unique<CKStateSearch<uint8_t, kWords>>(net, options));
        return StartBytes<kWords + 1>(net, options, words);
    }
}

} // namespace

// Markings start at the width the initial marking needs and grow when a count outgrows it, up
// to what the net's capacities allow; places that may go below zero take eight bytes throughout.
CKStateSpace::Result CKStateSpace::Explore(const CKAnalysisNet& net, const Options& options)
{
    if (net.LowerTokenBound() < 0)
        return Start<int64_t>(net, options);
    int64_t high = 0;
    for (int64_t tokens : net.m_initial)
        high = std::max(high, tokens);
    if (high <= std::numeric_limits<uint8_t>::max())
        return StartBytes<1>(net, options, (net.PlaceCount() + 7) / 8);
    if (high <= std::numeric_limits<uint16_t>::max())
        return Start<uint16_t>(net, options);
    if (high <= std::numeric_limits<uint32_t>::max())
        return Start<uint32_t>(net, options);
    return Start<int64_t>(net, options);
}
