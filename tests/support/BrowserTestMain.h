#pragma once

#include "platform/BrowserView.h"

#include <QApplication>
#include <QTest>

// The main of a test that drives the real browser engine: flags for a
// machine without a network, and the program's schemes registered before
// the application object exists, as the program itself does.
template <typename Test>
int runBrowserTest(int argc, char* argv[])
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
        "--disable-gpu --disable-background-networking --disable-component-update --no-first-run");
    BrowserView::registerSchemes({"tolvane", "tolvanenewwindow"});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
