/*
 * Runs a CShowThread against real named Windows events. Each test signals the administrator or
 * non-administrator show event the way another process would, then watches the frame's visibility,
 * the event's state and the thread's end. The Administrator entry of the machine ini decides which
 * event the tests signal. The fixture holds both events open until TearDown, so a signal is kept
 * even when it comes before the thread opens its handle.
 */
#include "FixFrameBase.h"
#include "ShowEvents.h"
#include "ShowThread.h"

#include "PageTestSupport.h"

#include "support/TempMachine.h"

#include "platform/Windows.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ShowThreadTest : public testing::Test {
protected:
    void UseMachine(bool admin)
    {
        machine_.WriteMachineIni(std::string("[Machine]\nAdministrator=") + (admin ? "1" : "0") + "\n");
        machine_.UseProgramFolder();
        // The events are manual-reset and start unsignalled; the handles in held_ keep the named
        // objects alive after Signal closes its own handle.
        for (const wchar_t* name : {kShowAdminEvent, kShowNotAdminEvent})
            held_.push_back(CreateEventW(nullptr, TRUE, FALSE, name));
    }

    // Signals the event as another process would; the test holds both events open, so that a
    // signal given before the thread opened its handle is kept.
    static void Signal(const wchar_t* name)
    {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name);
        ASSERT_NE(nullptr, event);
        SetEvent(event);
        CloseHandle(event);
    }

    void TearDown() override
    {
        for (HANDLE event : held_)
            CloseHandle(event);
    }

    static bool Signalled(const wchar_t* name)
    {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name);
        // A zero-timeout wait reports the state of a manual-reset event without changing it.
        const bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        CloseHandle(event);
        return signalled;
    }

    testing_support::TempMachine machine_;
    std::vector<HANDLE> held_;
};

TEST_F(ShowThreadTest, EachSignalShowsTheWindowOnceAndTheEventIsResetAfterIt)
{
    UseMachine(true);
    auto frame = std::make_unique<CFixFrameBase>(0, nullptr);
    // Created with new because the first test destroys the frame before the thread; each test
    // deletes the thread after waiting for it.
    auto* thread = new CShowThread(frame.get());
    thread->start();
    Signal(kShowAdminEvent);
    ASSERT_TRUE(page_test::WaitUntil([&] { return frame->isVisible(); }));
    // The thread resets the event after showing the frame; if it didn't, the next step would show
    // the frame again.
    EXPECT_TRUE(page_test::WaitUntil([] { return !Signalled(kShowAdminEvent); }));
    frame->hide();
    // For 1200 ms after the hide, nothing shows the frame again.
    EXPECT_FALSE(page_test::WaitUntil([&] { return frame->isVisible(); }, 1200));
    Signal(kShowAdminEvent);
    EXPECT_TRUE(page_test::WaitUntil([&] { return frame->isVisible(); }));

    // The frame goes: the thread ends at its next step and a later signal reaches nothing.
    frame.reset();
    EXPECT_TRUE(thread->wait(2000));
    Signal(kShowAdminEvent);
    QApplication::processEvents();
    // With the thread gone, nothing resets the event, so it stays signalled.
    EXPECT_TRUE(Signalled(kShowAdminEvent));
    delete thread;
}

TEST_F(ShowThreadTest, ACopyWithoutAdministratorRightsQuitsWithZeroWhenSignalled)
{
    UseMachine(false);
    CFixFrameBase frame(0, nullptr);
    auto* thread = new CShowThread(&frame);
    thread->start();
    QTimer::singleShot(100, [] { Signal(kShowNotAdminEvent); });
    // A fallback exit code of 99 if the thread never ends the event loop; its context is the
    // frame.
    QTimer::singleShot(5000, &frame, [] { QCoreApplication::exit(99); });
    // The non-administrator signal makes the application exit with 0 and sets the frame's stop
    // flag.
    EXPECT_EQ(0, QCoreApplication::exec());
    EXPECT_TRUE(frame.StopFlag()->load());
    EXPECT_TRUE(thread->wait(2000));
    EXPECT_FALSE(frame.isVisible());
    delete thread;
}

TEST_F(ShowThreadTest, AnElevatedCopysEventMayBeSignalledByACopyWithoutRights)
{
    machine_.WriteMachineIni("[Machine]\nAdministrator=1\n");
    machine_.UseProgramFolder();
    CFixFrameBase frame(0, nullptr);
    CShowThread thread(&frame);
    thread.start();
    // Waits until the thread has created the administrator event.
    ASSERT_TRUE(page_test::WaitUntil([] {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kShowAdminEvent);
        CloseHandle(event);
        return event != nullptr;
    }));
    // An event with default security, for comparison.
    HANDLE ownDefault = CreateEventW(nullptr, TRUE, FALSE, L"Global\\ShowThreadTest default");

    // From here on, the machine counts as a copy without administrator rights.
    machine_.WriteMachineIni("[Machine]\nAdministrator=0\n");
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kShowAdminEvent);
    EXPECT_NE(event, nullptr);
    EXPECT_EQ(OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Global\\ShowThreadTest default"), nullptr)
        << "an event with the default security stays closed to it";
    CloseHandle(event);
    CloseHandle(ownDefault);
    // Asks the thread to stop; it must finish within the patience.
    frame.slotQuitRequest();
    EXPECT_TRUE(thread.wait(testing_support::kPatience.count()));
}

TEST_F(ShowThreadTest, TheStopFlagEndsTheThreadWithinAStep)
{
    UseMachine(true);
    CFixFrameBase frame(0, nullptr);
    CShowThread thread(&frame);
    thread.start();
    // In its loop of steps once it has made the event it waits on.
    ASSERT_TRUE(testing_support::WaitUntil([] {
        const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kShowAdminEvent);
        // True only when the open succeeded and the handle was closed.
        return event && CloseHandle(event);
    }));
    frame.slotQuitRequest();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(thread.wait(testing_support::kPatience.count()));
    // The thread ends within a second, so each step of its loop looks at the stop flag at least
    // that often.
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace
