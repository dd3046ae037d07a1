/*
 * Gathers network links from a fixture directory or the host, and reduces a list of links to the
 * ordered adapters. ReadLinks picks the source; for a fixture, each folder becomes one LinkInfo,
 * its small text files passing through the strict parsers below. AdapterLinks is a separate step
 * for the caller, and a link's position in its result serves as the adapter number. Nothing is
 * cached, so each ReadLinks call reads the source again.
 */
#include "platform/lan/lan_links.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lan {

namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view TrimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A small file's text; nothing when it cannot be read. Files over 4 KiB are
// not fixture values.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit, so that an oversized file shows: 4096 bytes read is accepted,
    // 4097 is not. A shorter file ends the read early without setting bad().
    std::string text(4097, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (in.bad() || in.gcount() > 4096) return std::nullopt;
    text.resize(std::size_t(in.gcount()));
    return text;
}

// The index and the current address are required, and without them the folder yields no link. The
// other values are optional: a missing, malformed or out of range one leaves the LinkInfo default.
std::optional<LinkInfo> ReadFixtureLink(const std::filesystem::path& dir) {
    LinkInfo link;
    link.name = dir.filename().string();
    auto index = ReadSmallFile(dir / "ifindex");
    auto address = ReadSmallFile(dir / "address");
    if (!index || !address) return std::nullopt;
    auto number = ParseDecimal(*index);
    auto mac = ParseMacAddress(*address);
    if (!number || *number < 0 || *number > 0x7FFFFFFF || !mac) return std::nullopt;
    link.index = int(*number);
    link.address.assign(mac->begin(), mac->end());
    if (auto perm = ReadSmallFile(dir / "perm_address")) {
        if (auto p = ParseMacAddress(*perm)) link.permanentAddress.assign(p->begin(), p->end());
    }
    if (auto type = ReadSmallFile(dir / "type")) {
        if (auto t = ParseDecimal(*type); t && *t >= 0 && *t <= 0xFFFF) link.type = unsigned(*t);
    }
    if (auto speed = ReadSmallFile(dir / "speed")) {
        // A speed of -1 or 0 fails the test and stays at 0xFFFFFFFF, the value for unknown.
        if (auto s = ParseDecimal(*speed); s && *s > 0 && *s < 0xFFFFFFFF) {
            link.speedMbps = std::uint32_t(*s);
        }
    }
    if (auto driver = ReadSmallFile(dir / "driver")) link.driver = TrimLineEnd(*driver);
    if (auto text = ReadSmallFile(dir / "functional")) {
        if (auto f = ParseHex(*text); f && *f <= 0xFFFFFFFFu) link.functional = std::uint32_t(*f);
    }
    if (auto text = ReadSmallFile(dir / "retcode")) {
        if (auto rc = ParseHex(*text); rc && *rc <= 0xFF) link.returnCode = std::uint8_t(*rc);
    }
    // With an error code, exists() reports a failure as false instead of throwing.
    std::error_code ec;
    link.wireless = std::filesystem::exists(dir / "wireless", ec);
    return link;
}

}  // namespace

std::optional<long long> ParseDecimal(std::string_view text) {
    text = TrimLineEnd(text);
    long long value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" gives nothing, as do empty text and a number too
    // large for the type.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Takes bare digits only: "1D" gives 29, while "0x1D" stops at the x and is refused.
std::optional<unsigned long long> ParseHex(std::string_view text) {
    text = TrimLineEnd(text);
    unsigned long long value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<MacAddress> ParseMacAddress(std::string_view text) {
    text = TrimLineEnd(text);
    // Six pairs of digits and five colons make 17 characters, which keeps every index below in
    // range.
    if (text.size() != 17) return std::nullopt;
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        std::string_view pair = text.substr(i * 3, 2);
        if (i < 5 && text[i * 3 + 2] != ':') return std::nullopt;
        unsigned value = 0;
        auto [p, ec] = std::from_chars(pair.data(), pair.data() + 2, value, 16);
        // Both characters must be digits; "a:" would otherwise pass as the single digit a.
        if (ec != std::errc() || p != pair.data() + 2) return std::nullopt;
        mac[i] = std::uint8_t(value);
    }
    return mac;
}

std::vector<LinkInfo> AdapterLinks(std::vector<LinkInfo> links) {
    // Users of the result copy six address bytes without checking, so other lengths must go here.
    std::erase_if(links, [](const LinkInfo& l) {
        return l.type == kArphrdLoopback || l.address.size() != 6;
    });
    // The name settles equal indexes, so adapter numbers do not depend on the order in which the
    // links were read.
    std::sort(links.begin(), links.end(), [](const LinkInfo& a, const LinkInfo& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    return links;
}

std::optional<std::vector<LinkInfo>> ReadFixtureLinks(const std::string& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    // A directory that cannot be opened is a failure, unlike an empty one, which gives an empty
    // list.
    if (ec) return std::nullopt;
    std::vector<LinkInfo> links;
    for (; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        if (!it->is_directory(ec)) continue;
        // An unusable folder is skipped and the remaining links are still returned.
        if (auto link = ReadFixtureLink(it->path())) links.push_back(std::move(*link));
    }
    return links;
}

std::optional<std::vector<LinkInfo>> ReadLinks() {
    // A variable that is set but empty counts as unset.
    if (const char* fixture = std::getenv("TESSARO_LAN_FIXTURE"); fixture && *fixture) {
        return ReadFixtureLinks(fixture);
    }
    return ReadHostLinks();
}

}  // namespace lan
