#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineView;

// The embedded browser. Every navigation it is about to make is put to a
// decider first; a refused one never loads. Addresses of the program's own
// schemes never load at all: they reach the decider with the origin of the
// frame that asked for them.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    struct Navigation {
        enum class Kind {
            // A frame or a new window asked for it; initiator says which
            // frame, where the engine tells.
            Request,
            // A server's redirect led to it.
            Redirect,
            // A page asked for it as an image, script or other resource.
            Resource,
        };
        // As the page wrote it, apart from the engine's lower-casing of the
        // part after "scheme://".
        QUrl url;
        Kind kind = Kind::Request;
        // Scheme, host and port of the frame that asked; empty when unknown.
        QUrl initiator;
        // The user clicked for it: a link of the shown page, or a window
        // opened in answer to a click or key.
        bool userClicked = false;
    };
    using Decider = std::function<bool(const Navigation&)>;

    explicit BrowserView(QWidget* parent);
    ~BrowserView() override;

    // Schemes the pages use to talk to the program; must be registered
    // before the application object exists.
    static void registerSchemes(const QStringList& schemes);

    void setDecider(Decider decider) { decider_ = std::move(decider); }
    void navigate(const QUrl& url);
    QUrl url() const;
    void runJavaScript(const QString& script, const std::function<void(const QVariant&)>& done = {});
    // Runs in every page the main frame loads from now on, before the
    // page's own scripts; replaces the one set before.
    void setStartScript(const QString& source);
    // The widget that receives the user's mouse and keys.
    QWidget* inputWidget() const;

signals:
    void loadFinished(const QUrl& url, bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GuardedPage;
    friend class SchemeCatcher;
    friend class ResourceGuard;
    static QStringList registeredSchemes_;
    static bool isOwnScheme(const QUrl& url);
    bool decide(const Navigation& navigation) const;
    void watchInput(QObject* child);
    // Whether the user clicked or pressed a key on the page just now; each
    // click counts for one navigation only.
    bool takeUserClick();
    void rememberClicked(const QUrl& url) { clickedUrl_ = url; }
    bool takeClicked(const QUrl& url);
    // Lets go of the hidden window whose navigation to this address the
    // scheme handler has had.
    void releaseWindowFor(const QUrl& url);

    Decider decider_;
    QWebEngineView* view_;
    class QWebEnginePage* page_;
    QElapsedTimer lastUserInput_;
    QUrl clickedUrl_;
};
