#include "platform/window/desktop_pels.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <memory>

namespace winimpl {

namespace {

std::optional<QRgb> grabbedPel(QPoint p) {
    QScreen* screen = QGuiApplication::screenAt(p);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    QPoint local = p - screen->geometry().topLeft();
    QImage image = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
    return image.pixel(0, 0);
}

// One request at a time to the desktop portal's Screenshot interface. The
// answer comes as the Response signal of the request object it names.
class Portal : public QObject {
    Q_OBJECT

  public:
    std::optional<QRgb> pel(QPoint p) {
        if (result_ && asked_ == p) return result_;
        if (pending_) return std::nullopt;
        asked_ = p;
        result_.reset();
        start();
        return std::nullopt;
    }

  private:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Screenshot";

    void start() {
        QDBusInterface portal(kService, kPath, kInterface, QDBusConnection::sessionBus());
        if (!portal.isValid()) return;
        // Version 2 brought the colour picker.
        pick_ = portal.property("version").toUInt() >= 2;
        QVariantMap options{{"handle_token", QString("tessaro%1").arg(++token_)}};
        if (!pick_) options.insert("interactive", false);
        QDBusPendingCall call =
            portal.asyncCall(pick_ ? "PickColor" : "Screenshot", QString(), options);
        pending_ = true;
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    QDBusPendingReply<QDBusObjectPath> reply = *w;
                    w->deleteLater();
                    if (reply.isError() ||
                        !QDBusConnection::sessionBus().connect(
                            kService, reply.value().path(), "org.freedesktop.portal.Request",
                            "Response", this, SLOT(response(uint, QVariantMap)))) {
                        pending_ = false;
                    }
                });
    }

  private Q_SLOTS:
    // Response(u response, a{sv} results): 0 success, 1 cancelled, 2 other.
    void response(uint code, const QVariantMap& results) {
        pending_ = false;
        if (code != 0) return;
        if (pick_) {
            const QDBusArgument colour = results.value("color").value<QDBusArgument>();
            double r = 0, g = 0, b = 0;
            colour.beginStructure();
            colour >> r >> g >> b;
            colour.endStructure();
            result_ = qRgb(int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5));
        } else {
            QImage shot(QUrl(results.value("uri").toString()).toLocalFile());
            if (shot.valid(asked_)) result_ = shot.pixel(asked_);
        }
    }

  private:
    bool pending_ = false;
    bool pick_ = false;
    unsigned token_ = 0;
    QPoint asked_;
    std::optional<QRgb> result_;
};

}  // namespace

std::optional<QRgb> desktopPel(QPoint p) {
    if (!QGuiApplication::platformName().startsWith("wayland")) return grabbedPel(p);
    static Portal* portal = new Portal;  // lives with the application
    return portal->pel(p);
}

}  // namespace winimpl

#include "desktop_pels.moc"
