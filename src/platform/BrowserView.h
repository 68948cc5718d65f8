#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineView;

// The embedded browser. Every navigation it is about to make is put to a
// decider first; a refused one never loads.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    struct Navigation {
        QUrl url;
        // The page shown when the navigation was asked for.
        QUrl fromPage;
        // A link the user followed, as opposed to the program's own request.
        bool linkClicked = false;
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

signals:
    void loadFinished(const QUrl& url, bool ok);

private:
    friend class GuardedPage;
    friend class SchemeCatcher;
    static QStringList registeredSchemes_;
    bool decide(const Navigation& navigation) const;

    Decider decider_;
    QWebEngineView* view_;
    class QWebEnginePage* page_;
};
