// Chooses the packed layout of the stored markings and hands the search over to a wider layout
// when a count outgrows its field.
#include "analysis/CKStateSpace.h"

#include "analysis/CKMarkingLayout.h"
#include "analysis/CKStateSearch.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Markings of up to this many words (256 places of one bit) get a search of their own with the
// word count fixed, so that hashing, comparing and copying a marking unroll to a few register
// moves; each such search adds its code to what a run touches.
constexpr int kFixedWords = 4;

template <int kWords>
CKStateSpace::Result Finish(std::unique_ptr<CKStateSearch<kWords>> search);

// Calls run.template operator()<kWords>() with the word count fixed where it is small, 0 otherwise.
template <int kWords = 1, class Run> CKStateSpace::Result WithWords(int words, const Run& run)
{
    if constexpr (kWords > kFixedWords) {
        return run.template operator()<0>();
    } else {
        if (words == kWords)
            return run.template operator()<kWords>();
        return WithWords<kWords + 1>(words, run);
    }
}

// Takes a search whose layout a count outgrew over into one of the wider layout, freeing the
// narrower one's store before going on.
template <int kNarrow>
CKStateSpace::Result Widen(std::unique_ptr<CKStateSearch<kNarrow>> narrow, const CKMarkingLayout& layout)
{
    return WithWords(layout.Words(), [&]<int kWords>() {
        std::unique_ptr<CKStateSearch<kWords>> wide;
        try {
            wide = std::make_unique<CKStateSearch<kWords>>(narrow->Net(), narrow->Options(), layout);
            wide->Adopt(*narrow);
        } catch (const std::bad_alloc&) {
            // No room for the wider store: the narrower one's findings are the answer.
            wide.reset();
            CKStateSpace::Result result = narrow->Started();
            result.stop = CKStateSpace::Stop::MemoryLimit;
            return narrow->Conclude(result);
        }
        narrow.reset();
        return Finish(std::move(wide));
    });
}

// Runs the search; when a count outgrows its field, packs the markings again in place if the
// wider layout takes as many words, or else hands the search over to one of the wider layout.
template <int kWords>
CKStateSpace::Result Finish(std::unique_ptr<CKStateSearch<kWords>> search)
{
    for (;;) {
        CKStateSpace::Result result = search->Run();
        const int needed = search->NeedsWider();
        if (needed <= 0)
            return result;
        // Half as many bits again, so that a count that keeps growing is packed again only a
        // few times.
        const int bits = std::min(std::max(needed, search->Bits() + search->Bits() / 2), CKMarkingLayout::kMaxBits);
        CKMarkingLayout layout(search->Net(), bits);
        if (size_t(layout.Words()) != search->Words())
            return Widen(std::move(search), layout);
        search->Relayout(std::move(layout));
    }
}

} // namespace

// Markings start in the narrowest layout the net allows and widen when a count outgrows it.
CKStateSpace::Result CKStateSpace::Explore(const CKAnalysisNet& net, const Options& options)
{
    const CKMarkingLayout layout(net);
    return WithWords(layout.Words(), [&]<int kWords>() {
        return Finish(std::make_unique<CKStateSearch<kWords>>(net, options, layout));
    });
}
