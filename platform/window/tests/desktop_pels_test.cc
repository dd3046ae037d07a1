// The desktop's pels: read one at a time from the test screen, and through a
// desktop portal of the test's own on a private session bus.
#include <signal.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QImage>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/window/desktop_pels.h"
#include "platform/window/tests/harness.h"

namespace {

// Fills its whole window with one colour, so a pel read from the desktop inside that window has a
// known value.
MRESULT EXPENTRY RedProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_RED);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(DesktopPels, TheTestScreenIsReadPelByPel) {
    WinRegisterClass(TestAnchor(), "DesktopPelsRed", RedProc, CS_SIZEREDRAW, 4);
    HWND red = WinCreateWindow(HWND_DESKTOP, "DesktopPelsRed", "", WS_VISIBLE, 200, 100, 40, 30, 0,
                               HWND_TOP, 0, nullptr, nullptr);
    // The condition is never met, so the loop runs for its full time, which lets the window show
    // and paint before its pels are read.
    WinTestPumpUntil(
        TestAnchor(), [] { return false; }, 50);
    HPS hps = WinGetPS(HWND_DESKTOP);
    ASSERT_NE(hps, 0u);
    // In RGB mode the query answers a colour value. After the reset below, the same pel is
    // answered as the index CLR_RED.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    // The window covers x 200 to 239 and y 100 to 129, so edge is its last pel at the upper right.
    // A point with a negative x is off the screen and gives CLR_ERROR.
    POINTL inside{210, 110}, edge{239, 129}, offScreen{-1, 3};
    EXPECT_EQ(GpiQueryPel(hps, &inside), 0xFF0000);
    EXPECT_EQ(GpiQueryPel(hps, &edge), 0xFF0000);
    EXPECT_EQ(GpiQueryPel(hps, &offScreen), CLR_ERROR);
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
    EXPECT_EQ(GpiQueryPel(hps, &inside), CLR_RED) << "an index in the space's table";
    WinReleasePS(hps);
    WinDestroyWindow(red);
}

// The desktop portal's Screenshot interface: version, PickColor and
// Screenshot, each answered by a Response signal on the request's path.
class FakePortal : public QDBusVirtualObject {
  public:
    unsigned version = 2;
    QString shot;
    // Counts PickColor and Screenshot calls but not property reads, so the tests can tell a fresh
    // request from a remembered answer.
    int requests = 0;

    QString introspect(const QString&) const override { return {}; }
    // Answers a request in two steps, as the portal does: first a reply with the request's path,
    // then a Response signal on that path with the results. Returning false leaves other calls
    // unhandled.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        // The version is the one property served, so the arguments are not looked at.
        if (m.member() == "Get") {
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(version))));
            return true;
        }
        if (m.member() != "PickColor" && m.member() != "Screenshot") return false;
        ++requests;
        QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().value(1));
        // The path is built from the caller's bus name and token, so the caller can work it out in
        // advance: ":1.42" with the token "t" gives a path ending in "1_42/t".
        QString sender = m.service().mid(1).replace('.', '_');
        QString path = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                       options.value("handle_token").toString();
        bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        QVariantMap results;
        if (m.member() == "PickColor") {
            QDBusArgument colour;
            colour.beginStructure();
            // Red, green and blue from 0 to 1. Half of 255 is 127.5, rounded to 0x80, hence the
            // 0xFF8000 expected below.
            colour << 1.0 << 0.5 << 0.0;
            colour.endStructure();
            results.insert("color", QVariant::fromValue(colour));
        } else {
            results.insert("uri", QUrl::fromLocalFile(shot).toString());
        }
        QDBusMessage response =
            QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
        // Response code 0 means the request succeeded.
        response << uint(0) << results;
        bus.send(response);
        return true;
    }
};

// A session bus of the tests' own (one per process: Qt keeps its connection),
// and the portal on it; the bus ends with the process's last test.
class Portal : public ::testing::Test {
  protected:
    // Starts the bus, then registers the portal on it. If a step fails, portal_ stays or becomes
    // null and SetUp skips the tests.
    static void SetUpTestSuite() {
        // With --fork the started process ends at once, so pclose returns while the daemon lives
        // on; its pid is printed because nothing else would let the suite end it.
        FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (p == nullptr) return;
        char address[512] = {}, pid[32] = {};
        bool ok = std::fgets(address, sizeof address, p) && std::fgets(pid, sizeof pid, p);
        pclose(p);
        if (!ok) return;
        // fgets keeps the newline, which must not become part of the address; atoi stops at it by
        // itself.
        address[std::strcspn(address, "\n")] = '\0';
        daemon_ = std::atoi(pid);
        // Must be set before the first sessionBus() call, which connects to the address it finds
        // in the environment.
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        TestAnchor();
        QDBusConnection bus = QDBusConnection::sessionBus();
        portal_ = new FakePortal;
        if (!bus.registerService("org.freedesktop.portal.Desktop") ||
            !bus.registerVirtualObject("/org/freedesktop/portal/desktop", portal_)) {
            portal_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        // A pid of 0 would signal the test's own process group.
        if (daemon_ > 0) kill(daemon_, SIGTERM);
    }
    void SetUp() override {
        if (portal_ == nullptr) GTEST_SKIP() << "no session bus of our own (dbus-daemon)";
        char tmpl[] = "/tmp/desktop-pels-XXXXXX";
        dir_ = mkdtemp(tmpl);
        // The portal outlives each test, so its count starts again here.
        portal_->requests = 0;
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when no directory was made.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Asks for the same point again and again while events are handled, until the answer has
    // arrived. The result is empty if it does not come in time.
    std::optional<QRgb> WaitFor(QPoint p) {
        std::optional<QRgb> pel;
        WinTestPumpUntil(
            TestAnchor(), [&] { return (pel = winimpl::portalPel(p)).has_value(); }, 5000);
        return pel;
    }
    static inline pid_t daemon_ = 0;
    static inline FakePortal* portal_ = nullptr;
    std::filesystem::path dir_;
};

TEST_F(Portal, PickedColourAnswersItsPointUntilAnotherIsAsked) {
    portal_->version = 2;
    QPoint a(10, 10), b(11, 10);
    // Starts the request; the answer can come only once events are handled, which WaitFor does.
    EXPECT_FALSE(winimpl::portalPel(a)) << "the pick has only begun";
    auto pel = WaitFor(a);
    ASSERT_TRUE(pel);
    // The mask drops the alpha byte of the QRgb.
    EXPECT_EQ(*pel & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(portal_->requests, 1);
    EXPECT_TRUE(winimpl::portalPel(a)) << "the same point asks nothing more";
    EXPECT_EQ(portal_->requests, 1);
    ASSERT_TRUE(WaitFor(b));
    EXPECT_EQ(portal_->requests, 2);
}

TEST_F(Portal, WithoutAPickerTheScreenshotIsRead) {
    QImage shot(40, 40, QImage::Format_RGB32);
    shot.fill(qRgb(0, 0, 255));
    // One pixel differs from the blue around it, so reading a wrong place, or counting rows from
    // the bottom, would give 0x0000FF.
    shot.setPixel(20, 31, qRgb(1, 2, 3));
    std::string file = (dir_ / "shot.png").string();
    ASSERT_TRUE(shot.save(QString::fromStdString(file)));
    // Version 1 makes the code under test take a screenshot instead of a pick.
    portal_->version = 1;
    portal_->shot = QString::fromStdString(file);
    auto pel = WaitFor(QPoint(20, 31));
    ASSERT_TRUE(pel);
    EXPECT_EQ(*pel & 0xFFFFFF, 0x010203u);
    // WaitFor may ask many times, but one screenshot must serve them.
    EXPECT_EQ(portal_->requests, 1);
}

}  // namespace
