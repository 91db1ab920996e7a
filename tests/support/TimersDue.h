// For checks that something did not happen: the event loop is run until what was due to happen by
// then has had its chance, however late a loaded machine runs it.
#pragma once

#include "support/WaitUntil.h"

#include <QTest>
#include <QTimer>

#include <chrono>

namespace testing_support {

// Processes events until a timer of twice the interval, started now, has fired: by then every
// timer started before it with at most the interval (coarse ones too, which may fire up to 5% late)
// has fired and been handled.
inline bool RunTimersDueWithin(std::chrono::milliseconds interval)
{
    bool fired = false;
    QTimer::singleShot(2 * interval, Qt::PreciseTimer, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, static_cast<int>((2 * interval + kPatience).count()));
}

} // namespace testing_support
