#include "platform/window/desktop_pels.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <functional>

#include "platform/window/internal.h"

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

// One request at a time to the desktop portal's Screenshot interface, every
// call asynchronous (the caller holds the graphics engine's lock). The answer
// is the Response signal of the request object, whose path the portal builds
// from our bus name and the handle token: we listen there before we ask.
class Portal : public QObject {
    Q_OBJECT

  public:
    std::optional<QRgb> pel(QPoint p) {
        if (result_ && asked_ == p) return result_;
        if (pending_) return std::nullopt;
        asked_ = p;
        result_.reset();
        pending_ = true;
        askVersion();  // each time: a portal may come, go or change meanwhile
        return std::nullopt;
    }

  private:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Screenshot";
    static constexpr const char* kRequest = "org.freedesktop.portal.Request";

    QDBusConnection bus() const { return QDBusConnection::sessionBus(); }

    void whenAnswered(const QDBusMessage& call, std::function<void(const QDBusMessage&)> then) {
        auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [then](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    then(w->reply());
                });
    }

    // Version 2 of the interface brought the colour picker.
    void askVersion() {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QString(kInterface) << QString("version");
        whenAnswered(get, [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                pending_ = false;  // no portal: the next point asks again
                return;
            }
            version_ = int(reply.arguments()[0].value<QDBusVariant>().variant().toUInt());
            request();
        });
    }

    void request() {
        bool pick = version_ >= 2;
        QString token = QString("tessaro%1").arg(++token_);
        QString sender = bus().baseService().mid(1).replace('.', '_');
        path_ = QString("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        bus().connect(kService, path_, kRequest, "Response", this,
                      SLOT(response(uint, QVariantMap)));
        QVariantMap options{{"handle_token", token}};
        if (!pick) options.insert("interactive", false);
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           pick ? "PickColor" : "Screenshot");
        call << QString() << options;
        whenAnswered(call, [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                bus().disconnect(kService, path_, kRequest, "Response", this,
                                 SLOT(response(uint, QVariantMap)));
                pending_ = false;
                return;
            }
            // Older portals name the request otherwise: listen there too.
            QString given = reply.arguments()[0].value<QDBusObjectPath>().path();
            if (given != path_) {
                bus().connect(kService, given, kRequest, "Response", this,
                              SLOT(response(uint, QVariantMap)));
            }
        });
    }

  private Q_SLOTS:
    // Response(u response, a{sv} results): 0 success, 1 cancelled, 2 other.
    void response(uint code, const QVariantMap& results) {
        pending_ = false;
        if (code != 0) return;
        if (version_ >= 2) {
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
    int version_ = 0;  // the interface's version when last asked
    unsigned token_ = 0;
    QString path_;
    QPoint asked_;
    std::optional<QRgb> result_;
};

}  // namespace

std::optional<QRgb> desktopPel(QPoint p) {
    if (!isGuiThread()) return std::nullopt;  // Qt reads the screen on the GUI thread only
    if (!QGuiApplication::platformName().startsWith("wayland")) return grabbedPel(p);
    return portalPel(p);
}

std::optional<QRgb> portalPel(QPoint p) {
    static Portal* portal = new Portal;  // lives with the application
    return portal->pel(p);
}

}  // namespace winimpl

#include "desktop_pels.moc"
