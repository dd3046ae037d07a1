// ACSLAN's status command: on a fixture in this process, and on dummy and
// veth interfaces in network namespaces of the test's own (as root).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/memory.h"
#include "platform/lan/acslan.h"

namespace {

// Calls ACSLAN's status command with a command block and a parameter table, then checks the raw
// table bytes it leaves behind. The fixture tests write folders of small text files under a
// temporary folder named by an environment variable and call ACSLAN in this process. The host
// tests run a dump program inside fresh network namespaces instead and parse the lines it prints.
// A Table must outlive the calls that are given its far address, and the host tests skip
// themselves where namespaces cannot be made.
ULONG Le32(const BYTE* p) {
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}
USHORT Le16(const BYTE* p) {
    return USHORT(p[0] | p[1] << 8);
}

// A parameter table in a segment, so that it has a far address.
struct Table {
    Table() {
        EXPECT_EQ(DosAllocSeg(DIR_STATUS_SIZE, &sel, SEG_NONSHARED), 0u);
        bytes = static_cast<BYTE*>(DosSelToPtr(sel, 0));
        // The 0xFF fill makes a zero in the table proof that the call wrote it, and an untouched
        // byte easy to tell.
        std::memset(bytes, 0xFF, DIR_STATUS_SIZE);
    }
    ~Table() { DosFreeSeg(sel); }
    ULONG Far() const { return DosPtrToToken(bytes); }
    SEL sel = 0;
    BYTE* bytes = nullptr;
};

// ACSLAN's own result is expected to be 0 even when the command is refused; the refusal shows in
// the block's return code, which is what the tests compare.
BYTE Issue(int adapter, ULONG far, BYTE command = LLC_DIR_STATUS) {
    BYTE ccb[CCB_SIZE] = {};
    BYTE scratch[32] = {};
    ccb[CCB_ADAPTER] = BYTE(adapter);
    ccb[CCB_COMMAND] = command;
    // The code starts as pending, so a call that never set it could not pass for a finished one.
    ccb[CCB_RETCODE] = CCB_RC_PENDING;
    // The address goes in low byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) ccb[CCB_PARM_TAB + i] = BYTE(far >> (8 * i));
    EXPECT_EQ(ACSLAN(ccb, scratch), 0u);
    return ccb[CCB_RETCODE];
}

class AcslanFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/acslan-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_LAN_FIXTURE", dir_.c_str(), 1);
    }
    void TearDown() override {
        // The host tests start child processes that inherit the environment, so a variable left
        // set would reach them too.
        unsetenv("TESSARO_LAN_FIXTURE");
        std::filesystem::remove_all(dir_);
    }
    // The map is taken by value because the index and address are added to it; they replace
    // entries of the same name in it. It can be called again in the middle of a test to add an
    // interface.
    void Link(const std::string& name, int index, const std::string& address,
              std::map<std::string, std::string> more = {}) {
        std::filesystem::create_directories(dir_ / name);
        more["ifindex"] = std::to_string(index);
        more["address"] = address;
        for (auto& [file, text] : more) std::ofstream(dir_ / name / file) << text << "\n";
    }
    std::filesystem::path dir_;
};

// Loopback takes no adapter number: lo has index 1, so eth0 (index 2) is adapter 0 and wlan0
// (index 3) is adapter 1.
TEST_F(AcslanFixture, StatusOfEthernetAndWirelessAdapters) {
    Link("lo", 1, "00:00:00:00:00:00", {{"type", "772"}});
    Link("eth0", 2, "02:00:00:00:00:02",
         {{"perm_address", "00:11:22:33:44:55"}, {"speed", "1000"}, {"driver", "e1000"}});
    Link("wlan0", 3, "02:00:00:00:00:03", {{"wireless", ""}});
    Table t;

    ASSERT_EQ(Issue(0, t.Far()), CCB_RC_OK);
    const BYTE universal[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const BYTE node[] = {0x02, 0, 0, 0, 0, 0x02};
    // The two addresses differ on purpose: perm_address must land in the universal field and
    // address in the node field, and a mix-up would show.
    EXPECT_EQ(std::memcmp(t.bytes + DS_UNIVERSAL_ADDRESS, universal, 6), 0);
    EXPECT_EQ(std::memcmp(t.bytes + DS_NODE_ADDRESS, node, 6), 0);
    EXPECT_EQ(Le32(t.bytes + DS_FUNCTIONAL_ADDRESS), 0u);
    for (std::size_t at : {DS_MAX_SAPS, DS_OPEN_SAPS, DS_MAX_STATIONS, DS_OPEN_STATIONS}) {
        EXPECT_EQ(t.bytes[at], 0) << at;
    }
    EXPECT_EQ(t.bytes[DS_CONFIGURATION], 0);
    EXPECT_EQ(Le16(t.bytes + DS_ADAPTER_TYPE), ADAPTER_TYPE_ETHERNET);
    EXPECT_EQ(Le16(t.bytes + DS_UTILISATION), 0xFFFF);
    EXPECT_EQ(Le32(t.bytes + DS_LINK_SPEED), 1000u);
    const BYTE microcode[] = {0, 0, 0, 0x85, 0xF1, 0xF0, 0xF0, 0xF0, 0x40, 0x40};  // "e1000"
    // Ten bytes: three zeros, five for the driver name and two EBCDIC blanks (0x40) to fill the
    // field.
    EXPECT_EQ(std::memcmp(t.bytes + DS_MICROCODE, microcode, 10), 0);
    // The table holds a token for the second area, not a pointer, so it has to be translated
    // before reading.
    auto* area = static_cast<const BYTE*>(DosTokenToPtr(Le32(t.bytes + DS_ADAPTER_PARMS)));
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(area + AP_INTERFACE_NAME), "eth0");
    EXPECT_EQ(Le16(area + AP_RING_NUMBER), 0);

    ASSERT_EQ(Issue(1, t.Far()), CCB_RC_OK);
    EXPECT_EQ(Le16(t.bytes + DS_ADAPTER_TYPE), ADAPTER_TYPE_WIRELESS);
    EXPECT_EQ(std::memcmp(t.bytes + DS_UNIVERSAL_ADDRESS, t.bytes + DS_NODE_ADDRESS, 6), 0)
        << "without a permanent address the universal one is the current one";
    // The table is not refilled between the two calls, so this field still held 1000 from eth0;
    // all ones here means the second call wrote the unknown speed itself.
    EXPECT_EQ(Le32(t.bytes + DS_LINK_SPEED), 0xFFFFFFFFu);

    EXPECT_EQ(Issue(2, t.Far()), CCB_RC_NO_ADAPTER);
    EXPECT_EQ(Issue(7, t.Far()), CCB_RC_NO_ADAPTER);

    // A fixture can make an adapter answer a code of its own.
    Link("eth9", 9, "02:00:00:00:00:09", {{"retcode", "1d"}});
    // The good answers above left real bytes in the table. Without a fresh fill the check below
    // could not tell an old node address from a new one.
    std::memset(t.bytes, 0xFF, DIR_STATUS_SIZE);
    EXPECT_EQ(Issue(2, t.Far()), CCB_RC_NO_ADAPTER);
    EXPECT_EQ(t.bytes[DS_NODE_ADDRESS], 0xFF) << "nothing is written";
}

TEST_F(AcslanFixture, RefusesWhatItCannotDo) {
    Link("eth0", 2, "02:00:00:00:00:02");
    Table t;
    // The table address is good here, so it is the command code alone that is refused.
    EXPECT_EQ(Issue(0, t.Far(), 0x22), CCB_RC_INVALID_COMMAND);
    EXPECT_EQ(Issue(0, 0), CCB_RC_INVALID_ADDRESS);
    // The table would start 8 bytes before the end of its segment and run past it.
    EXPECT_EQ(Issue(0, t.Far() + DIR_STATUS_SIZE - 8), CCB_RC_INVALID_ADDRESS)
        << "a table that runs past its segment is not written";
    // Without a command block there is no place for a return code, so this refusal comes back as
    // the function's result.
    EXPECT_EQ(ACSLAN(nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

// Runs a shell script in a new network and mount namespace (with a sysfs of
// that namespace) and returns its output; nothing when namespaces cannot be
// made here.
std::optional<std::string> InNamespace(const std::string& script) {
    // A trial run with its errors thrown away separates a machine that cannot make namespaces,
    // where the caller skips, from a script that fails, which is a test failure.
    if (std::system("unshare --net --mount sh -c 'mount -t sysfs sysfs /sys' 2>/dev/null") != 0) {
        return std::nullopt;
    }
    if (std::system("command -v ip >/dev/null") != 0) return std::nullopt;
    // The script is pasted between single quotes, so it must not contain one itself. With -e the
    // shell stops at the first failing command, and 2>&1 puts its error text into the output shown
    // on failure.
    std::string command =
        "unshare --net --mount sh -ec 'mount -t sysfs sysfs /sys; " + script + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return std::nullopt;
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    // pclose returns a wait status, not an exit code, hence the WIFEXITED and WEXITSTATUS macros.
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
}

// Splits each word at its first equals sign, so "rc=1d" gives rc the value 1d. Words without one,
// such as the adapter number in front, are passed over.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        auto eq = word.find('=');
        if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return fields;
}

std::vector<std::map<std::string, std::string>> DumpLines(const std::string& out) {
    std::vector<std::map<std::string, std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Only lines such as "0 rc=00" are adapters; the "link 2 a0" lines and error messages in
        // the same output fail this check.
        if (line.size() > 2 && line[1] == ' ' && line[0] >= '0' && line[0] <= '3') {
            lines.push_back(Fields(line));
        }
    }
    return lines;
}

const std::string kDump = std::string(TESSARO_BIN_DIR) + "/lan_status_dump";

TEST(AcslanHost, LoopbackAloneIsNoAdapter) {
    auto out = InNamespace(kDump);
    if (!out) GTEST_SKIP() << "network namespaces cannot be made here";
    auto lines = DumpLines(*out);
    ASSERT_EQ(lines.size(), 4u) << *out;
    // The namespace is new and the script adds no interface, so all four numbers must answer that
    // there is no adapter.
    for (auto& f : lines) EXPECT_EQ(f["rc"], "1d") << *out;
}

// Three veth pairs (and a dummy where the kernel has the driver): adapters
// 0-3 are the first four interfaces by index, as "ip -o link" numbers them.
TEST(AcslanHost, VethAndDummyInterfacesInIndexOrder) {
    // The "|| true" keeps a kernel without the dummy driver from ending the script under -e. The
    // sed command turns "2: a1@a0: ..." into "link 2 a1", since its name pattern stops at the @
    // sign. The pair letters a to c are also hex digits, so they can serve in the addresses.
    auto out = InNamespace(
        "ip link add d0 type dummy 2>/dev/null && ip link set d0 address 02:00:00:00:00:d0 || "
        "true; "
        "for p in a b c; do ip link add ${p}0 type veth peer name ${p}1; "
        "ip link set ${p}0 address 02:00:00:00:00:${p}0; "
        "ip link set ${p}1 address 02:00:00:00:00:${p}1; ip link set ${p}0 up; done; " +
        kDump + "; ip -o link | sed -e \"s/^\\([0-9]*\\): \\([a-z0-9]*\\).*/link \\1 \\2/\"");
    if (!out) GTEST_SKIP() << "network namespaces cannot be made here";
    auto lines = DumpLines(*out);
    ASSERT_EQ(lines.size(), 4u) << *out;
    // The expected order is read from the ip command and not assumed, because it depends on how
    // the kernel numbers the two ends of a pair.
    std::vector<std::string> byIndex;  // interface names in index order, loopback left out
    std::istringstream in(*out);
    for (std::string word, index, name; in >> word;) {
        if (word == "link" && in >> index >> name && name != "lo") byIndex.push_back(name);
    }
    // Three pairs give six interfaces, and the dummy a seventh where it could be made.
    ASSERT_GE(byIndex.size(), 6u) << *out;
    for (std::size_t i = 0; i < 4; ++i) {
        auto& f = lines[i];
        SCOPED_TRACE(*out);
        EXPECT_EQ(f["rc"], "00");
        EXPECT_EQ(f["name"], byIndex[i]);
        // The script made the last address byte equal to the interface name, so a1 must have node
        // address 0200000000a1.
        std::string end = f["name"].substr(0, 2);
        EXPECT_EQ(f["node"], "0200000000" + end);
        EXPECT_EQ(f["universal"], f["node"]) << "virtual links report no permanent address";
        EXPECT_EQ(f["type"], "0001") << "Ethernet, 256 little-endian";
        EXPECT_EQ(f["ring"], "0000");
        // 10000 is 0x2710, and the dump prints bytes in memory order, low byte first: 10 27 00 00.
        EXPECT_EQ(f["speed"], end == "d0" ? "ffffffff" : "10270000")
            << "veth links report 10000 Mbit/s, dummies no link settings";
        // The driver's name in EBCDIC: "veth" or "dummy".
        EXPECT_EQ(f["microcode"], end == "d0" ? "00000084a49494a84040" : "000000a585a388404040");
    }
}

}  // namespace
