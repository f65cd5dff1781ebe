// Auto-reset events: one signal releases one wait; WaitAny reports which event woke it.
#include "platform/CKEvent.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Event, SignalIsConsumedByOneWait)
{
    CKEvent event;
    EXPECT_FALSE(event.TryWait());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set(); // signals do not count up
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.TryWait());
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, WaitAnyTakesTheFirstSignalledEventOnly)
{
    CKEvent stop;
    CKEvent command;
    EXPECT_EQ(CKEvent::WaitAny({&stop, &command}, 0), CKEvent::TimedOut);
    command.Set();
    stop.Set();
    EXPECT_EQ(CKEvent::WaitAny({&stop, &command}, 0), 0);
    EXPECT_EQ(CKEvent::WaitAny({&stop, &command}, 0), 1); // the other signal is still there
    EXPECT_EQ(CKEvent::WaitAny({&stop, &command}, 0), CKEvent::TimedOut);
}

TEST(Event, WaitWithoutTimeOutWakesOnASignalFromAnotherThread)
{
    CKEvent ready;
    CKEvent go;
    std::thread other([&] {
        ready.Set();
        go.Set();
    });
    EXPECT_EQ(CKEvent::WaitAny({&ready}), 0);
    EXPECT_TRUE(go.Wait());
    other.join();
}
