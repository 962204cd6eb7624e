// One copy of icd at a time: a second copy finds the lock held, and asking
// the first to come to the front reaches it through its socket.
#include "icd/icdinstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include "tests/icd/icduitest.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"

TEST(SingleInstance, ASecondCopyFindsTheLockAndAsksTheFirstToTheFront) {
    icdtest::TApp app;
    qeltest::TempDir dir;
    icd::TSingleInstance first(dir.Path()), second(dir.Path());
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(second.AskToFront()) << "nobody listens yet";
    int asked = 0;
    ASSERT_TRUE(first.Listen([&] { ++asked; }));

    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.AskToFront());
    const auto deadline = std::chrono::steady_clock::now() + qeltest::kHang;
    while (asked == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1) << "the first copy was never asked";

    first.Release();
    EXPECT_TRUE(second.Acquire()) << "the lock is free once the first copy let it go";
    EXPECT_FALSE(first.AskToFront()) << "the first copy's socket went with it";
}
