// Parsers of the LAN layer's outside input: netlink link dumps, fixture files.
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/lan/lan_links.h"

namespace lan {
namespace {

// Feeds the LAN parsers made-up input: address and number text, netlink replies built in memory,
// and folders of fixture files. Dump assembles aligned messages for ParseLinkDump, and Fixture
// writes the folders that ReadFixtureLinks reads. Both kinds of links then go through
// AdapterLinks, which picks out the adapters and puts them in index order. No real interface is
// touched.
TEST(LanParse, MacAddressesAndNumbers) {
    struct Row {
        const char* text;
        bool valid;
    } macs[] = {
        {"02:00:00:00:00:01", true},   {"02:00:00:00:00:01\n", true},
        {"AA:bb:CC:dd:EE:ff", true},   {"02:00:00:00:00", false},
        {"02:00:00:00:00:0g", false},  {"02-00-00-00-00-01", false},
        {"02:00:00:00:00:001", false}, {"", false},
        {"-2:00:00:00:00:01", false},
    };
    // A newline at the end is accepted, as text files end with one. A third digit in a group,
    // other separators and a minus sign are refused, though a lenient number parser would take
    // "-2".
    for (const Row& r : macs) EXPECT_EQ(ParseMacAddress(r.text).has_value(), r.valid) << r.text;
    EXPECT_EQ(*ParseMacAddress("aa:bb:cc:dd:ee:ff"),
              (MacAddress{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    EXPECT_EQ(ParseDecimal("1000\n"), 1000);
    EXPECT_EQ(ParseDecimal("-1"), -1);
    // Only a newline may follow the digits; other text after them, or no digits, gives no value
    // instead of a partial number.
    EXPECT_FALSE(ParseDecimal("10 Mb"));
    EXPECT_FALSE(ParseDecimal(""));
}

// Builds netlink messages as the kernel sends them.
class Dump {
  public:
    // The address attribute is written even when empty, as a bare 4-byte header, while an empty
    // permanent address leaves its attribute out altogether. Returns the dump so that calls can be
    // chained.
    Dump& Link(int index, unsigned short type, const char* name, std::vector<std::uint8_t> address,
               std::vector<std::uint8_t> perm = {}) {
        std::vector<std::uint8_t> body(sizeof(ifinfomsg));
        ifinfomsg info{};
        info.ifi_type = type;
        info.ifi_index = index;
        std::memcpy(body.data(), &info, sizeof info);
        // The name is sent with its NUL, and the parser has to cut it off again.
        Attr(body, IFLA_IFNAME, std::vector<std::uint8_t>(name, name + std::strlen(name) + 1));
        Attr(body, IFLA_ADDRESS, address);
        if (!perm.empty()) Attr(body, IFLA_PERM_ADDRESS, perm);
        return Message(RTM_NEWLINK, body);
    }
    Dump& Done() { return Message(NLMSG_DONE, std::vector<std::uint8_t>(4)); }
    Dump& Message(unsigned short type, const std::vector<std::uint8_t>& body) {
        nlmsghdr h{};
        // The length counts header and body but not the padding after them: a Done message has 16
        // + 4 = 20.
        h.nlmsg_len = std::uint32_t(sizeof h + body.size());
        h.nlmsg_type = type;
        h.nlmsg_flags = NLM_F_MULTI;
        Append(&h, sizeof h);
        bytes.insert(bytes.end(), body.begin(), body.end());
        // The parser steps to the next multiple of 4, so the next message has to start there.
        Pad(bytes);
        return *this;
    }
    std::vector<std::uint8_t> bytes;

  private:
    static void Pad(std::vector<std::uint8_t>& v) {
        while (v.size() % 4) v.push_back(0);
    }
    void Append(const void* p, std::size_t n) {
        auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    static void Attr(std::vector<std::uint8_t>& body, unsigned short type,
                     const std::vector<std::uint8_t>& data) {
        // Padding goes before an attribute and not after it, so the last one adds none to the
        // message length. The name "eth0" takes 4 + 5 = 9 bytes, and three zeros follow before the
        // address attribute.
        Pad(body);
        nlattr a{std::uint16_t(sizeof(nlattr) + data.size()), type};
        auto* p = reinterpret_cast<const std::uint8_t*>(&a);
        body.insert(body.end(), p, p + sizeof a);
        body.insert(body.end(), data.begin(), data.end());
    }
};

TEST(LanParse, NetlinkDumpGivesLinksAndPermanentAddresses) {
    Dump d;
    // Index 3 comes before index 2 so that the sorting in AdapterLinks shows.
    d.Link(1, ARPHRD_LOOPBACK, "lo", std::vector<std::uint8_t>(6, 0))
        .Link(3, ARPHRD_ETHER, "eth1", {2, 0, 0, 0, 0, 3})
        .Link(2, ARPHRD_ETHER, "eth0", {2, 0, 0, 0, 0, 2}, {0, 0x11, 0x22, 0x33, 0x44, 0x55})
        .Link(4, ARPHRD_NONE, "tun0", {})
        .Done();
    std::vector<LinkInfo> links;
    // The result has three states: true for a finished dump, false for one that goes on, and no
    // value for a bad one.
    EXPECT_EQ(ParseLinkDump(d.bytes, links), true);
    ASSERT_EQ(links.size(), 4u);
    // The parser keeps the order of the messages, so eth0 is still third here.
    EXPECT_EQ(links[2].name, "eth0");
    EXPECT_EQ(links[2].permanentAddress,
              (std::vector<std::uint8_t>{0, 0x11, 0x22, 0x33, 0x44, 0x55}));

    auto adapters = AdapterLinks(links);
    ASSERT_EQ(adapters.size(), 2u) << "loopback and links without a 6-byte address are no adapters";
    EXPECT_EQ(adapters[0].name, "eth0");
    EXPECT_EQ(adapters[1].name, "eth1");

    // A reply cut in the middle of a message is refused, not read past.
    std::vector<LinkInfo> cut;
    // The first message is 16 + 16 + 8 + 10 = 50 bytes long, so 40 bytes end inside its address
    // attribute and its stated length exceeds what is there.
    std::vector<std::uint8_t> half(d.bytes.begin(), d.bytes.begin() + 40);
    EXPECT_FALSE(ParseLinkDump(half, cut).has_value());
    // Without NLMSG_DONE the dump continues in the next reply.
    Dump more;
    more.Link(5, ARPHRD_ETHER, "eth5", {2, 0, 0, 0, 0, 5});
    std::vector<LinkInfo> partial;
    EXPECT_EQ(ParseLinkDump(more.bytes, partial), false);
    // Links are added to the caller's vector, so those of an unfinished reply stay for the next
    // one to extend.
    EXPECT_EQ(partial.size(), 1u);
}

class Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lan-links-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Writes the text exactly as given, so a test has to supply the newline itself.
    void File(const std::string& link, const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir_ / link);
        std::ofstream(dir_ / link / name) << text;
    }
    std::filesystem::path dir_;
};

TEST_F(Fixture, FoldersBecomeLinksAndBadOnesAreLeftOut) {
    File("wlan0", "ifindex", "7\n");
    File("wlan0", "address", "02:00:00:00:00:07\n");
    // The file is empty: its presence alone marks the link as wireless.
    File("wlan0", "wireless", "");
    // A speed of -1 must come out as the unknown speed, 0xFFFFFFFF.
    File("wlan0", "speed", "-1\n");
    File("eth0", "ifindex", "2\n");
    File("eth0", "address", "02:00:00:00:00:02\n");
    File("eth0", "perm_address", "00:11:22:33:44:55\n");
    File("eth0", "speed", "1000\n");
    File("eth0", "driver", "e1000\n");
    // An index that is no number, and below a folder with no address file, must both be missing
    // from the adapters.
    File("broken", "ifindex", "x\n");
    File("broken", "address", "02:00:00:00:00:09\n");
    File("noaddress", "ifindex", "3\n");

    auto links = ReadFixtureLinks(dir_.string());
    ASSERT_TRUE(links);
    auto adapters = AdapterLinks(*links);
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].name, "eth0");
    EXPECT_EQ(adapters[0].speedMbps, 1000u);
    EXPECT_EQ(adapters[0].driver, "e1000");
    EXPECT_EQ(adapters[0].permanentAddress.size(), 6u);
    EXPECT_FALSE(adapters[0].wireless);
    EXPECT_EQ(adapters[1].name, "wlan0");
    EXPECT_TRUE(adapters[1].wireless);
    EXPECT_EQ(adapters[1].speedMbps, 0xFFFFFFFFu);

    // A missing folder is reported as a failure and not as a list without links.
    EXPECT_FALSE(ReadFixtureLinks((dir_ / "missing").string()));
}

}  // namespace
}  // namespace lan
