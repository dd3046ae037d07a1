/*
 * Checks that LogFile appends to existing content and carries on at the start of a file emptied
 * while it was open. The file is read back through a separate stream while the log is still open,
 * so each write must have reached it by the time the call returns.
 */
#include "console/murmur/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "console/murmur/reader.h"

namespace murmur {
namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LogFile, AppendsAlsoAfterTheFileWasEmptiedFromOutside) {
    char tmpl[] = "/tmp/murmur-log-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/murmur.log";
    { std::ofstream(path, std::ios::binary) << "earlier\r\n"; }
    LogFile log;
    ASSERT_EQ(log.Open(path), 0u);
    // Starts as true, so that the false below proves the call sets it.
    bool shortWrite = true;
    EXPECT_EQ(log.WriteLine("one", 3, 0, false, shortWrite), 0u);
    EXPECT_FALSE(shortWrite);
    EXPECT_EQ(Read(path), "earlier\r\none\r\n");

    ASSERT_EQ(truncate(path.c_str(), 0), 0);  // ": > murmur.log" while logging
    LineBatch batch;
    batch.Add("two", 3, false, 0);
    batch.Add("three", 5, true, 0);
    EXPECT_EQ(log.WriteLines(batch, true, shortWrite), 0u);
    EXPECT_EQ(Read(path), "two\r\nthree\r\n");  // no hole of NULs before it
    log.Close();
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace murmur
