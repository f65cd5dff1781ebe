// Generated place/transition nets shaped like the models other tools exchange: a ring of dining
// philosophers, a token ring, stations on a shared bus with many cross arcs, and random nets.
// Used by the interchange tests and benchmarks, as edge lists for the layout and as PNML files
// without positions for the import.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdint>
#include <utility>
#include <vector>

namespace GeneratedNets {

// Nodes 0 .. places-1 are places, the rest transitions; arcs join a place and a transition.
struct Net {
    int places = 0;
    int transitions = 0;
    std::vector<std::pair<int, int>> arcs;

    int Nodes() const { return places + transitions; }
    int Place(int i) const { return i; }
    int Transition(int i) const { return places + i; }
};

// n philosophers: think, eat and a fork each; take and release each.
inline Net Philosophers(int n)
{
    Net net{3 * n, 2 * n, {}};
    const auto think = [&](int i) { return net.Place(3 * (i % n)); };
    const auto eat = [&](int i) { return net.Place(3 * (i % n) + 1); };
    const auto fork = [&](int i) { return net.Place(3 * (i % n) + 2); };
    for (int i = 0; i < n; ++i) {
        const int take = net.Transition(2 * i);
        const int release = net.Transition(2 * i + 1);
        net.arcs.insert(net.arcs.end(), {{think(i), take}, {fork(i), take}, {fork(i + 1), take}, {take, eat(i)},
                                         {eat(i), release}, {release, think(i)}, {release, fork(i)},
                                         {release, fork(i + 1)}});
    }
    return net;
}

// n stations passing a token round: idle, token and busy places; pass, enter and leave.
inline Net TokenRing(int n)
{
    Net net{3 * n, 3 * n, {}};
    const auto idle = [&](int i) { return net.Place(3 * (i % n)); };
    const auto token = [&](int i) { return net.Place(3 * (i % n) + 1); };
    const auto busy = [&](int i) { return net.Place(3 * (i % n) + 2); };
    for (int i = 0; i < n; ++i) {
        const int pass = net.Transition(3 * i), enter = net.Transition(3 * i + 1), leave = net.Transition(3 * i + 2);
        net.arcs.insert(net.arcs.end(), {{token(i), pass}, {pass, token(i + 1)}, {token(i), enter}, {idle(i), enter},
                                         {enter, busy(i)}, {busy(i), leave}, {leave, idle(i)}, {leave, token(i)}});
    }
    return net;
}

// n stations on a bus: each sends to every other station through a mailbox place per pair of
// stations, so the arcs between stations grow with the square of n.
inline Net Bus(int n)
{
    // Per station: ready, waiting and done places, send and receive transitions; one mailbox
    // place per station and one bus place.
    Net net{3 * n + n + 1, 2 * n, {}};
    const int bus = net.Place(4 * n);
    for (int i = 0; i < n; ++i) {
        const int ready = net.Place(3 * i), waiting = net.Place(3 * i + 1), done = net.Place(3 * i + 2);
        const int mailbox = net.Place(3 * n + i);
        const int send = net.Transition(2 * i), receive = net.Transition(2 * i + 1);
        net.arcs.insert(net.arcs.end(), {{ready, send}, {bus, send}, {send, waiting}, {waiting, receive},
                                         {mailbox, receive}, {receive, done}, {receive, bus}});
        for (int j = 0; j < n; ++j)
            if (j != i) {
                net.arcs.emplace_back(send, net.Place(3 * n + j));
                net.arcs.emplace_back(net.Place(3 * j + 2), send);
            }
    }
    return net;
}

// nodes nodes (half places) and arcs arcs between random places and transitions.
inline Net Random(int nodes, int arcs, uint32_t seed)
{
    Net net{nodes / 2, nodes - nodes / 2, {}};
    uint64_t state = seed * 2654435761u + 1;
    const auto next = [&state](int bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % uint64_t(bound));
    };
    for (int i = 0; i < arcs; ++i) {
        const int p = net.Place(next(net.places));
        const int t = net.Transition(next(net.transitions));
        net.arcs.push_back(next(2) == 0 ? std::pair(p, t) : std::pair(t, p));
    }
    return net;
}

// The net as a PNML file without positions; places are "p<i>", transitions "t<i>".
inline QByteArray Pnml(const Net& net)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("pnml"));
    xml.writeStartElement(QStringLiteral("net"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("net"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("http://www.pnml.org/version-2009/grammar/ptnet"));
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("page"));
    const auto id = [&net](int node) {
        return node < net.places ? QStringLiteral("p%1").arg(node) : QStringLiteral("t%1").arg(node - net.places);
    };
    for (int i = 0; i < net.Nodes(); ++i) {
        xml.writeStartElement(i < net.places ? QStringLiteral("place") : QStringLiteral("transition"));
        xml.writeAttribute(QStringLiteral("id"), id(i));
        xml.writeStartElement(QStringLiteral("name"));
        xml.writeTextElement(QStringLiteral("text"), id(i));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    for (size_t i = 0; i < net.arcs.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("arc"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("a%1").arg(i));
        xml.writeAttribute(QStringLiteral("source"), id(net.arcs[i].first));
        xml.writeAttribute(QStringLiteral("target"), id(net.arcs[i].second));
    }
    xml.writeEndDocument();
    return bytes;
}

} // namespace GeneratedNets
