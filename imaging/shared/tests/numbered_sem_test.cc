// The pools' and files' semaphore names among real processes: each takes the
// first free number, a killed holder frees its names, and 100 is the limit.
#include <gtest/gtest.h>

#include <string>

#include "imaging/shared/file_library.h"
#include "imaging/shared/pool.h"
#include "imaging/shared/tests/imaging_env.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/semaphores.h"

namespace {

using imaging_test::Child;
using imaging_test::Environment;

std::string Holder() {
    return std::string(TESSARO_BIN_DIR) + "/pxl_shared_holder";
}

// Probes a name by opening it and closes its own handle straight away, so the probe keeps nothing
// open. A failed open of whatever kind counts as not held.
bool Held(const std::string& name) {
    HSEM sem;
    if (DosOpenSem(&sem, name.c_str()) != NO_ERROR) return false;
    DosCloseSem(sem);
    return true;
}

TEST(NumberedSemaphores, EachProcessTakesTheFirstFreeName) {
    Environment env;
    Child child({Holder(), "pools", "2"});
    ASSERT_EQ(child.Line(), "ready");
    EXPECT_TRUE(Held("\\SEM\\POOLX\\SEM0"));
    EXPECT_TRUE(Held("\\SEM\\POOLX\\SEM1"));
    HPOOL pool;
    ASSERT_EQ(PoolCreate(nullptr, &pool), 0);
    // The child holds 0 and 1, so the first free number for this process is 2: numbering spans
    // processes.
    EXPECT_TRUE(Held("\\SEM\\POOLX\\SEM2"));

    env.write("A.TXT", "");
    Child fileHolder({Holder(), "file", Environment::path("A.TXT")});
    ASSERT_EQ(fileHolder.Line(), "ready");
    HBFILE file;
    ASSERT_EQ(FilOpen(Environment::path("B.TXT").c_str(), FILMODE_WRITE, &file), 0);
    // The file holder took number 0 for A.TXT, so B.TXT gets 1.
    EXPECT_TRUE(Held("\\SEM\\BINDLE\\SEM1"));

    // Kill also waits for the child to end, so the checks below cannot run while it still holds
    // its names.
    child.Kill();  // kill -9: its names go with it
    EXPECT_FALSE(Held("\\SEM\\POOLX\\SEM0"));
    HPOOL again;
    ASSERT_EQ(PoolCreate(nullptr, &again), 0);
    EXPECT_TRUE(Held("\\SEM\\POOLX\\SEM0"));
    // The new pool filled the gap at 0 although 2 is still in use; 1 stays free.
    EXPECT_FALSE(Held("\\SEM\\POOLX\\SEM1"));

    EXPECT_TRUE(PoolDestroy(pool));
    EXPECT_TRUE(PoolDestroy(again));
    EXPECT_TRUE(FilClose(file));
    EXPECT_FALSE(Held("\\SEM\\POOLX\\SEM0")) << "destroying a pool closes its semaphore";
    EXPECT_FALSE(Held("\\SEM\\BINDLE\\SEM1"));
}

TEST(NumberedSemaphores, AHundredNamesAtMost) {
    Environment env;
    // The child takes 0 to 98, which leaves only 99 for this process; the next create then finds
    // no number and sets its handle to null.
    Child child({Holder(), "pools", "99"});
    ASSERT_EQ(child.Line(), "ready");
    HPOOL last, none;
    ASSERT_EQ(PoolCreate(nullptr, &last), 0);
    EXPECT_TRUE(Held("\\SEM\\POOLX\\SEM99"));
    EXPECT_EQ(PoolCreate(nullptr, &none), POOL_CREATE_NOSEMAPHORE);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(PoolDestroy(last));
}

}  // namespace
