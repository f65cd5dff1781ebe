// Generated nets for the analysis benchmarks, built as documents would hold them.
//
// Cycles: independent two-place cycles with one token each. Ring: tokens moving around a ring of
// places. Kanban(n): four cells of a kanban line, 16 places and 16 transitions, n cards per
// cell. Philosophers(n): n dining philosophers who take the left fork, then the right one.
// Counter: one transition producing into a place of the largest capacity, which only the
// capacity bounds; IdleCounter: one that never fires. Peterson(n): Peterson's filter lock for n
// processes.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <climits>
#include <initializer_list>
#include <list>
#include <utility>
#include <vector>

class GeneratedNet {
public:
    GeneratedNet() = default;
    GeneratedNet(const GeneratedNet&) = delete;
    GeneratedNet& operator=(const GeneratedNet&) = delete;
    ~GeneratedNet()
    {
        for (CKDrawObject* object : m_objects)
            delete object;
    }
    CKPosition* Place(int tokens, int capacity)
    {
        auto* place = new CKPosition;
        place->m_name = QStringLiteral("P%1").arg(m_objects.size());
        place->m_tokens = tokens;
        place->m_capacity = capacity;
        m_objects.push_back(place);
        return place;
    }
    // A transition taking one token from each place in `from` and giving one to each in `to`.
    void Fire(std::initializer_list<CKPosition*> from, std::initializer_list<CKPosition*> to)
    {
        auto* t = new CKTransition;
        t->m_name = QStringLiteral("T%1").arg(m_objects.size());
        m_objects.push_back(t);
        for (CKPosition* place : from)
            Arc(place, t);
        for (CKPosition* place : to)
            Arc(t, place);
    }
    void Move(CKPosition* from, CKPosition* to) { Fire({from}, {to}); }
    // Like Fire, with the places in `read` both taken and given back.
    void FireList(std::initializer_list<CKPosition*> from, const std::vector<CKPosition*>& read,
                  std::initializer_list<CKPosition*> to)
    {
        auto* t = new CKTransition;
        t->m_name = QStringLiteral("T%1").arg(m_objects.size());
        m_objects.push_back(t);
        for (CKPosition* place : from)
            Arc(place, t);
        for (CKPosition* place : read) {
            Arc(place, t);
            Arc(t, place);
        }
        for (CKPosition* place : to)
            Arc(t, place);
    }
    // A cycle of the given length holding tokens in its first place.
    void Cycle(int length, int tokens)
    {
        std::vector<CKPosition*> places;
        for (int i = 0; i < length; ++i)
            places.push_back(Place(i == 0 ? tokens : 0, tokens));
        for (int i = 0; i < length; ++i)
            Move(places[size_t(i)], places[size_t((i + 1) % length)]);
    }
    void Kanban(int cards)
    {
        // Capacities as an imported net has them: the largest there is.
        CKPosition *machine[4], *back[4], *card[4], *out[4];
        for (int i = 0; i < 4; ++i) {
            machine[i] = Place(0, INT_MAX);
            back[i] = Place(0, INT_MAX);
            card[i] = Place(cards, INT_MAX);
            out[i] = Place(0, INT_MAX);
        }
        Fire({card[0]}, {machine[0]});
        for (int i = 0; i < 4; ++i) {
            Fire({machine[i]}, {out[i]});
            Fire({machine[i]}, {back[i]});
            Fire({back[i]}, {machine[i]});
        }
        Fire({out[0], card[1], card[2]}, {card[0], machine[1], machine[2]});
        Fire({out[1], out[2], card[3]}, {card[1], card[2], machine[3]});
        Fire({out[3]}, {card[3]});
    }
    void Philosophers(int count)
    {
        std::vector<CKPosition*> think, left, eat, fork;
        for (int i = 0; i < count; ++i) {
            think.push_back(Place(1, INT_MAX));
            left.push_back(Place(0, INT_MAX));
            eat.push_back(Place(0, INT_MAX));
            fork.push_back(Place(1, INT_MAX));
        }
        for (int i = 0; i < count; ++i) {
            const size_t k = size_t(i);
            const size_t r = size_t((i + 1) % count);
            Fire({think[k], fork[k]}, {left[k]});
            Fire({left[k], fork[r]}, {eat[k]});
            Fire({eat[k]}, {think[k], fork[k], fork[r]});
        }
    }
    void Counter() { Fire({}, {Place(0, INT_MAX)}); }
    // A counter whose transition reads a place that stays empty: the net stays bounded although
    // no invariant holds the counter's place.
    void IdleCounter()
    {
        CKPosition* never = Place(0, INT_MAX);
        FireList({}, {never}, {Place(0, INT_MAX)});
    }
    // Peterson's filter lock for n processes as a net: per process its level, a flag place per
    // value and a turn place per level and value; waiting ends by reading the turn or every
    // other flag through self-loops.
    void Peterson(int n)
    {
        const size_t count = size_t(n);
        std::vector<std::vector<CKPosition*>> at(count), setFlag(count), wait(count), flag(count), turn(count);
        for (size_t i = 0; i < count; ++i) {
            for (int l = 0; l < n; ++l)
                at[i].push_back(Place(l == 0, INT_MAX));
            for (int l = 0; l < n; ++l) {
                setFlag[i].push_back(l ? Place(0, INT_MAX) : nullptr);
                wait[i].push_back(l ? Place(0, INT_MAX) : nullptr);
            }
            for (int v = 0; v < n; ++v)
                flag[i].push_back(Place(v == 0, INT_MAX));
        }
        for (int l = 0; l < n; ++l)
            for (int v = 0; v < n; ++v)
                turn[size_t(l)].push_back(l ? Place(v == 0, INT_MAX) : nullptr);
        for (size_t i = 0; i < count; ++i) {
            for (size_t l = 1; l < count; ++l) {
                Fire({at[i][l - 1], flag[i][l - 1]}, {setFlag[i][l], flag[i][l]});
                for (size_t j = 0; j < count; ++j)
                    Fire({setFlag[i][l], turn[l][j]}, {wait[i][l], turn[l][i]});
                for (size_t k = 0; k < count; ++k)
                    if (k != i)
                        Fire({wait[i][l], turn[l][k]}, {at[i][l], turn[l][k]});
                // Every choice of flag values below l for the other processes.
                std::vector<size_t> values(count, 0);
                for (;;) {
                    std::vector<CKPosition*> read;
                    for (size_t k = 0; k < count; ++k)
                        if (k != i)
                            read.push_back(flag[k][values[k]]);
                    FireList({wait[i][l]}, read, {at[i][l]});
                    size_t k = 0;
                    while (k < count && (k == i || ++values[k] == l)) {
                        if (k != i)
                            values[k] = 0;
                        ++k;
                    }
                    if (k == count)
                        break;
                }
            }
            Fire({at[i][count - 1], flag[i][count - 1]}, {at[i][0], flag[i][0]});
        }
    }

    CKAnalysisNet Net() const
    {
        CKAnalysisNet net;
        net.Build(m_objects);
        return net;
    }
    std::list<CKDrawObject*> m_objects;

private:
    void Arc(CKNetMember* source, CKNetMember* target)
    {
        auto* arc = new CKConnector(Point(0, 0));
        arc->SetSource(source, true);
        arc->SetTarget(target, true);
        m_objects.push_back(arc);
    }
};
