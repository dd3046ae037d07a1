// The viewer's status command against a fixture of the LAN layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lanstatus/dir_status.h"
#include "lanstatus/status_text.h"

namespace lanpeek {
namespace {

// Gives each test an empty folder of its own as the source of interfaces. The variable is set
// before the test body runs, so the probe and the status commands there read the fixture and not
// the host.
class DirStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lanpeek-status-XXXXXX";
        // mkdtemp fills in the template in place and returns it; the path keeps its own copy, so
        // the local array may go.
        dir_ = mkdtemp(tmpl);
        setenv("TESSARO_LAN_FIXTURE", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TESSARO_LAN_FIXTURE");
        std::filesystem::remove_all(dir_);
    }
    void Link(const std::string& name, int index, const std::string& address) {
        std::filesystem::create_directories(dir_ / name);
        std::ofstream(dir_ / name / "ifindex") << index << "\n";
        std::ofstream(dir_ / name / "address") << address << "\n";
    }
    std::filesystem::path dir_;
};

TEST_F(DirStatus, NoAdapters) {
    Probe p = ProbeAdapters();
    // The selection is 4, one past the last adapter number, when none of the four answers.
    EXPECT_EQ(p.selected, 4);
    for (BYTE rc : p.codes) EXPECT_EQ(rc, CCB_RC_NO_ADAPTER);
    EXPECT_EQ(ProbeFailureText(p.codes), "No LAN Adapters Present");
}

TEST_F(DirStatus, OneAdapterIsSelectedAndDecoded) {
    Link("eth0", 2, "10:00:5a:01:02:ff");
    Probe p = ProbeAdapters();
    EXPECT_EQ(p.selected, 0);
    EXPECT_EQ(p.codes[0], 0);
    EXPECT_EQ(p.codes[1], CCB_RC_NO_ADAPTER);

    ParameterTable table;
    ASSERT_EQ(IssueDirStatus(0, &table), CCB_RC_OK);
    AdapterStatus s = DecodeStatus(table);
    EXPECT_EQ(AddressText(s.node), "x10005A0102FF");
    EXPECT_EQ(CanonicalAddressText(s.node), "(x08005A8040FF)");
    EXPECT_EQ(AdapterTypeName(s.adapterType), "Ethernet");
    // The fixture has no speed file, so the text falls back to the fixed Ethernet rate.
    EXPECT_EQ(DataRateText(s.adapterType, s.configuration, s.linkSpeed), "10Mb");
    EXPECT_EQ(UtilisationText(s.utilisation), "Not Available");
    // The result is dereferenced on the next line, so an empty one has to stop the test here.
    ASSERT_TRUE(RingNumber(s.adapterParms));
    EXPECT_EQ(RingNumberText(*RingNumber(s.adapterParms)), "x0000");
    EXPECT_EQ(InterfaceName(s.adapterParms), "eth0");

    // A failed command leaves the prefilled table: its area address is not followed.
    ASSERT_EQ(IssueDirStatus(1, &table), CCB_RC_NO_ADAPTER);
    // The table held adapter 0's status until now, so these checks also show that a failing
    // command overwrites it.
    s = DecodeStatus(table);
    EXPECT_EQ(s.adapterParms, 0xFFFFFFFFu);
    EXPECT_FALSE(RingNumber(s.adapterParms));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.data() + 8), 6), "ZebV16");
}

}  // namespace
}  // namespace lanpeek
