#include "platform/kernel/errors.h"

#include <gtest/gtest.h>

TEST(Errors, PlatformNumbersStayPut) {
    // Stored files and callers compare against these numbers.
    EXPECT_EQ(ERROR_SHARING_VIOLATION, 32u);
    EXPECT_EQ(ERROR_QUE_DUPLICATE, 332u);
    EXPECT_EQ(ERROR_QUE_EMPTY, 342u);
    EXPECT_EQ(ERROR_TIMEOUT, 640u);
}
