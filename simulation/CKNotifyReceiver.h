// The interface thread's end of a CKNotifyChannel: a queued call of Drain runs the calls the
// channel has collected. Only the method's name crosses threads, so every piece of data handed
// over goes through the channel's own mutex.
#pragma once

#include <QObject>

#include <functional>

class CKNotifyReceiver : public QObject {
    Q_OBJECT
public:
    explicit CKNotifyReceiver(std::function<void()> drain) : m_drain(std::move(drain)) {}
    Q_INVOKABLE void Drain() { m_drain(); }

private:
    std::function<void()> m_drain;
};
